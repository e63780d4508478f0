#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builds one JSON document as text, indented two spaces per level so that people can read what
// `brixpulse info` prints and programs can parse it. Texts are expected in UTF-8; bytes that are
// not valid UTF-8 become U+FFFD, so a damaged name can never make the document unparsable.
class CJsonWriter
{
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // Inside an object, every value is preceded by its key.
    void Key(std::string_view key);

    void String(std::string_view text);
    void Int(int64_t value);
    void Bool(bool value);
    void Null();

    // The document so far; complete once every object and array has been ended.
    const std::string& GetText() const { return m_text; }

    // The text as a quoted JSON string.
    static std::string Quote(std::string_view text);

private:
    struct Level
    {
        bool isObject;
        bool empty;
    };

    void BeforeValue();
    void Open(char bracket, bool isObject);
    void Close(char bracket, bool isObject);
    void NewLine();

    std::string m_text;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

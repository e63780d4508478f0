#pragma once

// Helpers for the command-line tests, which run the built brixpulse program as a child process
// and look at its exit status, its output and the files it writes.

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

namespace cli
{
// The build folder's src/app, which holds the program, Sounds/ and Songs/.
inline std::filesystem::path AppFolder()
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    return (self.parent_path() / ".." / "src" / "app").lexically_normal();
}

inline std::filesystem::path Program()
{
    return AppFolder() / "brixpulse";
}

inline std::filesystem::path DemoSong(const std::string& title)
{
    return AppFolder() / "Songs" / (title + ".brixPulse2");
}

inline const std::vector<std::string>& DemoTitles()
{
    static const std::vector<std::string> titles = {"Straight Groove", "Triplet Journey", "Shaped Kit"};
    return titles;
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct RunResult
{
    // The exit status, or 128 + the signal's number for a program that a signal killed.
    int status = -1;
    // The signal that killed the program, 0 when it ended by itself; a status of 143 alone does
    // not tell a program that stopped cleanly on SIGTERM from one that SIGTERM killed.
    int killedBy = 0;
    std::string out;
    std::string err;
};

// Runs the program with the arguments in the given folder (the current one when empty), its
// stdout and stderr caught in files of the scratch folder.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Whether a running program has come far enough to be signalled, given what it has written to
// stderr so far; a signal that comes before the program has set up its handlers would test
// nothing but the default action.
using ReadyCheck = std::function<bool(const std::string& errSoFar)>;

// Runs the program as Run does; when interruptAfterMs is set, sends it the signal (SIGINT unless
// told) that long after it is ready (at once when no check is given; a program that never gets
// ready within a minute gets the signal anyway). A file-size limit other than 0 is set in the
// child, as `ulimit -f` would.
inline RunResult Run(const std::vector<std::string>& arguments, const std::filesystem::path& scratch,
                     const std::filesystem::path& workingFolder = {}, const Environment& environment = {},
                     int interruptAfterMs = -1, int stopSignal = SIGINT, rlim_t fileSizeLimit = 0,
                     const ReadyCheck& ready = {})
{
    const std::filesystem::path outPath = scratch / ".stdout";
    const std::filesystem::path errPath = scratch / ".stderr";
    const std::string program = Program().string();
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    const pid_t child = ::fork();
    if (child == 0)
    {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(126);
        if (!workingFolder.empty() && ::chdir(workingFolder.c_str()) != 0)
            ::_exit(126);
        for (const auto& [name, value] : environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (fileSizeLimit != 0)
        {
            const struct rlimit limit = {fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(126);
        }
        ::execv(program.c_str(), pointers.data());
        ::_exit(127);
    }
    RunResult result;
    int status = 0;
    if (child > 0 && interruptAfterMs >= 0)
    {
        for (int waited = 0; ready && waited < 60000 && !ready(ReadFile(errPath)); waited += 10)
        {
            // A program that ended already cannot be waited for.
            if (::waitpid(child, &status, WNOHANG) == child)
            {
                result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                result.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
                result.out = ReadFile(outPath);
                result.err = ReadFile(errPath);
                return result;
            }
            ::usleep(10000);
        }
        ::usleep(static_cast<useconds_t>(interruptAfterMs) * 1000);
        ::kill(child, stopSignal);
    }
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.killedBy = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return result;
}

// A fresh folder for one test's files, removed afterwards.
class CliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "brix-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_scratch = pattern;
        ASSERT_TRUE(std::filesystem::exists(Program())) << Program() << " has not been built";
    }
    void TearDown() override { std::filesystem::remove_all(m_scratch); }

    RunResult Run(const std::vector<std::string>& arguments, const std::filesystem::path& workingFolder = {},
                  const Environment& environment = {})
    {
        return cli::Run(arguments, m_scratch, workingFolder, environment);
    }
    std::filesystem::path Scratch(const std::string& name) const { return m_scratch / name; }
    // The names of the files in the scratch folder, sorted.
    std::vector<std::string> ScratchFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_scratch))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path m_scratch;
};

// Just enough JSON to check what `brixpulse info` prints: a strict reader that refuses anything
// outside the grammar, so a writer that forgets to escape a character is caught.
struct Json
{
    using Array = std::vector<Json>;
    using Object = std::map<std::string, Json>;
    std::variant<std::nullptr_t, bool, int64_t, std::string, Array, Object> value;

    bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
    int64_t Int() const { return std::get<int64_t>(value); }
    bool Bool() const { return std::get<bool>(value); }
    const std::string& String() const { return std::get<std::string>(value); }
    const Array& Items() const { return std::get<Array>(value); }
    const Object& Members() const { return std::get<Object>(value); }
    bool Has(const std::string& key) const { return Members().count(key) != 0; }
    const Json& operator[](const std::string& key) const { return Members().at(key); }
    const Json& operator[](size_t index) const { return Items().at(index); }

    static Json Parse(const std::string& text)
    {
        size_t at = 0;
        Json json = ParseValue(text, at);
        SkipSpace(text, at);
        if (at != text.size())
            throw std::runtime_error("text after the JSON value");
        return json;
    }

private:
    static void SkipSpace(const std::string& text, size_t& at)
    {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }

    static void Expect(const std::string& text, size_t& at, const std::string& word)
    {
        if (text.compare(at, word.size(), word) != 0)
            throw std::runtime_error("expected " + word);
        at += word.size();
    }

    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80)
            out += static_cast<char>(code);
        else if (code < 0x800)
        {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    static uint32_t Hex4(const std::string& text, size_t& at)
    {
        if (at + 4 > text.size())
            throw std::runtime_error("short \\u escape");
        const uint32_t code = static_cast<uint32_t>(std::stoul(text.substr(at, 4), nullptr, 16));
        at += 4;
        return code;
    }

    static std::string ParseString(const std::string& text, size_t& at)
    {
        Expect(text, at, "\"");
        std::string out;
        while (true)
        {
            if (at >= text.size())
                throw std::runtime_error("unterminated string");
            const auto c = static_cast<unsigned char>(text[at++]);
            if (c == '"')
                return out;
            if (c < 0x20)
                throw std::runtime_error("raw control character in a string");
            if (c != '\\')
            {
                out += static_cast<char>(c);
                continue;
            }
            if (at >= text.size())
                throw std::runtime_error("unterminated escape");
            const char e = text[at++];
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'u':
            {
                uint32_t code = Hex4(text, at);
                if (code >= 0xD800 && code < 0xDC00)
                {
                    Expect(text, at, "\\u");
                    code = 0x10000 + ((code - 0xD800) << 10) + (Hex4(text, at) - 0xDC00);
                }
                AppendUtf8(out, code);
                break;
            }
            default:
                throw std::runtime_error("unknown escape");
            }
        }
    }

    static Json ParseValue(const std::string& text, size_t& at)
    {
        SkipSpace(text, at);
        if (at >= text.size())
            throw std::runtime_error("missing value");
        const char c = text[at];
        Json json;
        if (c == '{')
        {
            ++at;
            Object object;
            SkipSpace(text, at);
            if (text[at] == '}')
                ++at;
            else
            {
                while (true)
                {
                    SkipSpace(text, at);
                    std::string key = ParseString(text, at);
                    SkipSpace(text, at);
                    Expect(text, at, ":");
                    if (!object.emplace(key, ParseValue(text, at)).second)
                        throw std::runtime_error("duplicate key " + key);
                    SkipSpace(text, at);
                    if (at < text.size() && text[at] == ',')
                    {
                        ++at;
                        continue;
                    }
                    Expect(text, at, "}");
                    break;
                }
            }
            json.value = std::move(object);
        }
        else if (c == '[')
        {
            ++at;
            Array array;
            SkipSpace(text, at);
            if (text[at] == ']')
                ++at;
            else
            {
                while (true)
                {
                    array.push_back(ParseValue(text, at));
                    SkipSpace(text, at);
                    if (at < text.size() && text[at] == ',')
                    {
                        ++at;
                        continue;
                    }
                    Expect(text, at, "]");
                    break;
                }
            }
            json.value = std::move(array);
        }
        else if (c == '"')
            json.value = ParseString(text, at);
        else if (c == 't')
        {
            Expect(text, at, "true");
            json.value = true;
        }
        else if (c == 'f')
        {
            Expect(text, at, "false");
            json.value = false;
        }
        else if (c == 'n')
        {
            Expect(text, at, "null");
            json.value = nullptr;
        }
        else
        {
            size_t end = at;
            if (end < text.size() && text[end] == '-')
                ++end;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            if (end == at || (text[at] == '-' && end == at + 1))
                throw std::runtime_error("unexpected character");
            json.value = static_cast<int64_t>(std::stoll(text.substr(at, end - at)));
            at = end;
        }
        return json;
    }
};
} // namespace cli

#pragma once

#include "toolkit/CGraphicOption.h"

#include <vector>

// A value control choosing one of a list of texts (UTF-8); the value is the index. With no texts
// the range is empty and nothing is shown.
class CGraphicTextOption : public CGraphicOption
{
    Q_OBJECT

public:
    CGraphicTextOption(QWidget* parent, int32_t id, const QRect& rect, const CGraphicImage& backgroundSheet,
                       const QPoint& backgroundAt, const Style& style = Style(), bool visible = true);

    void AddString(std::string text) { m_strings.push_back(std::move(text)); }
    void ClearStrings() noexcept { m_strings.clear(); }

    int32_t MinValue() const override { return 0; }
    int32_t MaxValue() const override { return static_cast<int32_t>(m_strings.size()) - 1; }
    std::string ValueText(int32_t value) const override;

private:
    std::vector<std::string> m_strings;
};

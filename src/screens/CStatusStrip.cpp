#include "screens/CStatusStrip.h"

#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicImage.h"

namespace
{
// The status line: from the strip's left edge up to well before the program's name, which the
// strip carries at its right, in the warm accent of the skin.
constexpr int32_t kStatusX = 8;
constexpr int32_t kStatusRoom = 540;
constexpr GraphicColour kStatusColour = MakeColour(255, 97, 30);
constexpr const char* kNoticeSeparator = "  \u00b7  ";
} // namespace

CStatusStrip::CStatusStrip()
    : m_image(std::make_unique<CGraphicImage>(kWidth, kHeight)),
      m_font(std::make_unique<CGraphicFont>("Verdana", 9))
{
    m_image->FillRect(0, 0, kWidth, kHeight, 0xFFFFFF);
    m_image->Load("Copyright");
}

CStatusStrip::~CStatusStrip() = default;

bool CStatusStrip::AddNotice(const QString& text)
{
    // A driver and a device may both have fallen back; each is told once.
    if (text.isEmpty() || m_notice.contains(text))
        return false;
    m_notice += (m_notice.isEmpty() ? QString() : QString::fromUtf8(kNoticeSeparator)) + text;
    return true;
}

bool CStatusStrip::SetLateBlocks(uint32_t total)
{
    const bool changed = total != m_lateBlocks;
    m_lateBlocks = total;
    return changed;
}

bool CStatusStrip::Clear()
{
    if (m_notice.isEmpty() && m_lateBlocks == 0)
        return false;
    m_notice.clear();
    m_lateBlocks = 0;
    return true;
}

QString CStatusStrip::LateBlocksText(uint32_t total)
{
    const QString times = total == 1 ? QStringLiteral("once") : QStringLiteral("%1 times").arg(total);
    return QStringLiteral("Playback fell behind %1: a larger block size in Audio output may help").arg(times);
}

QString CStatusStrip::Text(const QString& historyText) const
{
    // The strip keeps to one line: what the last undo or redo did comes first, since it answers
    // the key just pressed; then the notice, which says which output was heard.
    QString text = m_notice;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!historyText.isEmpty())
        text = historyText + (text.isEmpty() ? QString() : QString::fromUtf8(kNoticeSeparator)) + text;
    if (m_lateBlocks != 0)
        text +=
            (text.isEmpty() ? QString() : QString::fromUtf8(kNoticeSeparator)) + LateBlocksText(m_lateBlocks);
    return text;
}

void CStatusStrip::Paint(CGraphicImage& canvas, int32_t canvasWidth, int32_t canvasHeight,
                         const QString& text) const
{
    const int32_t cw = canvasWidth;
    const int32_t ch = canvasHeight;
    m_image->Blit(canvas, cw - kWidth, ch - kHeight, 0, 0, kWidth, kHeight);
    // A wider window carries each row of the strip on to the left in the strip's own colour at its
    // left edge, so that the skin's line and shading run on unbroken.
    for (int32_t row = 0; row < kHeight; ++row)
        canvas.FillRect(0, ch - kHeight + row, cw - kWidth, 1, m_image->GetPixel(0, row));
    if (!text.isEmpty())
        m_font->DrawTextWithin(canvas, kStatusX, ch - kHeight + 1, cw - kWidth + kStatusRoom,
                               text.toStdString(), kStatusColour);
}

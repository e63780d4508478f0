#include "toolkit/CGraphicFont.h"

#include "toolkit/CGraphicImage.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cassert>
#include <cstring>

namespace
{
QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The skin was drawn for Verdana, which a Linux machine seldom has. These fallbacks are wide
// humanist sans faces of nearly the same metrics, so the text still fits the places the screens
// measured for it; fontconfig resolves the generic "sans-serif" if none of them is installed.
QStringList FamiliesFor(std::string_view faceName)
{
    QStringList families{ToQString(faceName)};
    families << QStringLiteral("DejaVu Sans") << QStringLiteral("Bitstream Vera Sans")
             << QStringLiteral("Verdana") << QStringLiteral("Liberation Sans")
             << QStringLiteral("sans-serif");
    families.removeDuplicates();
    return families;
}
} // namespace

CGraphicFont::CGraphicFont(std::string_view faceName, int32_t size, bool supersample, bool italic, bool bold,
                           bool underline)
    : m_font(std::make_unique<QFont>()), m_supersample(supersample), m_lineHeight(0)
{
    assert(QGuiApplication::instance() != nullptr && "fonts need a QGuiApplication");
    assert(size > 0);
    m_font->setFamilies(FamiliesFor(faceName));
    m_font->setStyleHint(QFont::SansSerif);
    // A character height in pixels, like a negative font height on the original platform.
    m_font->setPixelSize(std::max(1, supersample ? size * 3 : size));
    m_font->setWeight(bold ? QFont::Bold : QFont::Normal);
    m_font->setItalic(italic);
    m_font->setUnderline(underline);
    m_font->setStrikeOut(false);
    // The mask must be pure one-bit ink: the smoothing is the toolkit's own.
    m_font->setStyleStrategy(QFont::NoAntialias);
    m_font->setHintingPreference(QFont::PreferFullHinting);
    m_font->setKerning(false);

    const QFontMetrics metrics(*m_font);
    // Some fonts report a negative leading; the line never gets shorter than the glyph cell.
    m_lineHeight = metrics.height() + std::max(0, metrics.leading());
}

CGraphicFont::~CGraphicFont() = default;
CGraphicFont::CGraphicFont(CGraphicFont&&) noexcept = default;
CGraphicFont& CGraphicFont::operator=(CGraphicFont&&) noexcept = default;

int32_t CGraphicFont::Height() const noexcept
{
    return m_supersample ? m_lineHeight / 3 : m_lineHeight;
}

int32_t CGraphicFont::TextWidth(std::string_view text) const
{
    if (text.empty())
    {
        return 0;
    }
    const int32_t width = QFontMetrics(*m_font).horizontalAdvance(ToQString(text));
    return m_supersample ? width / 3 : width;
}

std::string CGraphicFont::ResolvedFamily() const
{
    return QFontInfo(*m_font).family().toStdString();
}

bool CGraphicFont::HasCharacter(char32_t character) const
{
    return QFontMetrics(*m_font).inFontUcs4(character);
}

CTextMask CGraphicFont::Rasterise(std::string_view text) const
{
    const QString string = ToQString(text);
    const QFontMetrics metrics(*m_font);
    const int32_t width = text.empty() ? 0 : std::max(0, metrics.horizontalAdvance(string));
    const int32_t height = std::max(0, metrics.height());
    CTextMask mask(width, height);
    if (width == 0 || height == 0)
    {
        return mask;
    }

    QImage bitmap(mask.BitmapWidth(), height, QImage::Format_Mono);
    bitmap.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    bitmap.fill(0);
    {
        QPainter painter(&bitmap);
        painter.setFont(*m_font);
        painter.setPen(QColor(255, 255, 255));
        painter.drawText(QRect(8, 0, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         string);
    }
    // Both rows are most significant bit first; the mask's rows are the shorter.
    const std::size_t rowBytes =
        static_cast<std::size_t>(std::min<qsizetype>(mask.Stride(), bitmap.bytesPerLine()));
    for (int32_t y = 0; y < height; ++y)
    {
        std::memcpy(mask.Row(y), bitmap.constScanLine(y), rowBytes);
    }
    return mask;
}

std::string CGraphicFont::Elide(std::string_view text, int32_t width) const
{
    if (TextWidth(text) <= width)
    {
        return std::string(text);
    }
    const QString whole = ToQString(text);
    const QString ellipsis(QChar(0x2026));
    const auto widthOf = [this](const QString& part) { return TextWidth(part.toStdString()); };
    // The longest start that fits with the ellipsis; widths grow with the length, so halving works.
    qsizetype low = 0;
    qsizetype high = whole.size();
    while (low < high)
    {
        const qsizetype middle = (low + high + 1) / 2;
        if (widthOf(whole.left(middle) + ellipsis) <= width)
        {
            low = middle;
        }
        else
        {
            high = middle - 1;
        }
    }
    QString kept = whole.left(low);
    // Never half of a surrogate pair, and no space left hanging before the ellipsis.
    if (!kept.isEmpty() && kept.back().isHighSurrogate())
    {
        kept.chop(1);
    }
    while (!kept.isEmpty() && kept.back().isSpace())
    {
        kept.chop(1);
    }
    if (widthOf(kept + ellipsis) > width)
    {
        return std::string();
    }
    return (kept + ellipsis).toStdString();
}

int32_t CGraphicFont::DrawTextWithin(CGraphicImage& canvas, int32_t x, int32_t y, int32_t width,
                                     std::string_view text, GraphicColour colour) const
{
    return DrawText(canvas, x, y, Elide(text, width), colour);
}

int32_t CGraphicFont::DrawText(CGraphicImage& canvas, int32_t x, int32_t y, std::string_view text,
                               GraphicColour colour, GraphicColour background) const
{
    if (text.empty())
    {
        return 0;
    }
    return Rasterise(text).Draw(canvas, x, y, m_supersample, colour, background);
}

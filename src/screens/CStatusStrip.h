#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class CGraphicFont;
class CGraphicImage;

// The bottom strip of the window: the skin's strip with the program's name at its right, and on
// its left one line of short news about the sound (a driver that fell back, playback that fell
// behind) after what the last undo or redo did. The view decides when it is repainted.
class CStatusStrip
{
public:
    static constexpr int32_t kWidth = 780;
    static constexpr int32_t kHeight = 13;

    CStatusStrip();
    ~CStatusStrip();
    CStatusStrip(const CStatusStrip&) = delete;
    CStatusStrip& operator=(const CStatusStrip&) = delete;

    // Each returns whether the line changed. Notices add up, each told once.
    bool AddNotice(const QString& text);
    bool SetLateBlocks(uint32_t total);
    // Drops the notices and the late blocks of the last run.
    bool Clear();

    // The whole line, with the history's text (empty for none) first; empty for nothing.
    QString Text(const QString& historyText) const;
    static QString LateBlocksText(uint32_t total);

    // Draws the strip along the bottom of a canvas of the given size, carrying its left edge on
    // across a wider window.
    void Paint(CGraphicImage& canvas, int32_t canvasWidth, int32_t canvasHeight, const QString& text) const;

private:
    std::unique_ptr<CGraphicImage> m_image;
    std::unique_ptr<CGraphicFont> m_font;
    QString m_notice;
    uint32_t m_lateBlocks = 0;
};

/*
 * Paints the hint strip, which needs no pattern, and then, under the song's lock, the lane and the
 * visible rows. A row is built in layers, from its light bar through beat lines and play cursor to
 * hit marks and pointer marks, so the later ones lie on top. Beat positions come from the same
 * CPatternGrid that the mouse handling uses, here with the scroll already taken off.
 */
#include "screens/CPatternGridPainter.h"

#include "platform/CSynchLock.h"
#include "screens/CHitMarkPainter.h"
#include "screens/CPatternHandler.h"
#include "screens/CPatternLaneStrip.h"
#include "screens/PatternGeometry.h"
#include "song/CBeat.h"
#include "song/CPattern.h"
#include "song/CPatternLine.h"
#include "song/CSong.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicImage.h"

#include <algorithm>

using namespace patterngeometry;

void CPatternGridPainter::Paint(CPatternHandler& handler, CGraphicImage& canvas)
{
    const int32_t ew = handler.GetExtraWidth();
    const int32_t eh = handler.GetExtraHeight();
    const CGraphicImage& hints = handler.m_hintStrip == CPatternHandler::HintStrip::Editing
                                     ? *handler.m_editingHints
                                     : *handler.m_tripletHints;
    // The strip keeps its place at the section's foot, so it moves down by the extra height.
    hints.Blit(canvas, kHintX, kHintY + eh, 0, 0, kHintWidth, kHintHeight);

    CPattern* pattern = handler.SelectedPattern();
    if (pattern == nullptr)
        return;
    CSong& song = handler.GetSong();
    const int32_t s = handler.m_hScroll->GetPos();
    const int32_t first = handler.GetFirstVisibleRow();
    const bool fine = handler.IsFine();
    // The playback thread renders these trees; they must not change halfway through a row.
    CSynchLock lock(song.GetLock());
    // The lines are brought up to date before the lane and the rows read them.
    pattern->EnsureLines();
    const int32_t length = handler.BarPixels();
    const int32_t drums = song.GetSoundCount();
    const int32_t rows = handler.VisibleRows();
    // With the lane shown, RefreshLane takes the song's lock again while it is held here, so the
    // lock must let one thread enter twice.
    handler.RefreshLane();
    handler.m_lane->Paint(canvas);

    // The clip ends above the lane's rows, so a last row that fits only in part cannot draw over
    // the lane.
    CGraphicImage::ScopedClip gridClip(canvas, kGridX, kGridY, kGridWidth + ew,
                                       kGridHeight + eh - handler.m_lane->RowsTaken() * kRowPitch);
    for (int32_t r = 0; r < rows && first + r < drums; ++r)
    {
        const int32_t y = kGridY + kRowPitch * r;
        // The bar is drawn before the line is looked up, so a row without a line still shows an
        // empty bar.
        canvas.BlendRect(kContentX, y, length - s, kBarHeight, 0xFFFFFF, 153);
        const int32_t drum = song.GetDrumAtDisplayPosition(first + r);
        CPatternLine* line = drum >= 0 && drum < pattern->GetLineCount() ? pattern->GetLine(drum) : nullptr;
        if (line == nullptr)
            continue;
        CGraphicImage::ScopedOrigin origin(canvas, kGridX, y);
        // Cuts off marks that would reach past the bar's right end, which moves left as the grid
        // scrolls.
        CGraphicImage::ScopedClip rowClip(canvas, 0, 0, length - s + 7, kRowPitch);
        const CPatternGrid::BeatList list = handler.Grid().ListBeats(*line, kListStart - s);
        for (size_t k = 0; k < list.beats.size(); ++k)
        {
            // The capped level is used as an index into kLineOpacity, so a deeper tree shares the
            // entry for 3.
            const int32_t level = CPatternGrid::Level(list.levels[k]);
            // Only the line is skipped: the loop for hits below has no such test, so a hit on the
            // finest grid stays visible with fine off.
            if (level == 3 && !fine)
                continue;
            canvas.BlendRect(list.starts[k], 0, 1, kRowPitch, 0x000000, kLineOpacity[level]);
        }
        if (handler.m_playOffset >= 0 && song.GetPlaying() != 0)
            canvas.FillRect(kListStart - s + handler.m_playOffset, 0, 1, kRowPitch, kPlayColour);
        for (size_t k = 0; k < list.beats.size(); ++k)
        {
            const CBeat* beat = list.beats[k];
            // The pointer's mark is centred on the grid line, even when the hit itself is drawn
            // elsewhere.
            const int32_t markX = list.starts[k] - kMarkHalf;
            if (beat->GetHit() != 0)
            {
                // A moved hit is drawn where it sounds: its beat's span sets how far.
                const int32_t end = k + 1 < list.starts.size() ? list.starts[k + 1] : kListStart - s + length;
                const HitExpression& expression = beat->GetExpression();
                // The last beat's span runs to the bar's end. A beat 24 pixels long with an offset
                // of 48 is drawn 24 * 48 / 96 = 12 pixels right of its line.
                const int32_t soundX =
                    CHitMarkPainter::SoundX(list.starts[k], end - list.starts[k], expression.offset);
                handler.m_marks->Draw(canvas, list.starts[k], soundX, 2, beat->GetAccent() != 0, expression);
            }
            // Triplet mode lights up to three beats, the normal mode one. The kept pointers are
            // compared here, not followed.
            const bool marked = handler.m_tripletMode
                                    ? std::find(handler.m_highlighted.begin(), handler.m_highlighted.end(),
                                                beat) != handler.m_highlighted.end()
                                    : beat == handler.m_hoveredBeat;
            if (marked)
                handler.m_mouseOver->Draw(canvas, markX, 2, 0, 0, kPatternMarkSize, kPatternMarkSize);
        }
    }
}

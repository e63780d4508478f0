/*
 * Paints the arranger from the handler's state, back to front, so that each later layer covers the
 * ones before it. Load has to run first, because Paint and ShowsWholeName use the pictures and
 * fonts it creates without checking for them. Paint holds the song's lock from the solo marks to
 * the play cursor, works out the range of bars in sight and hands bars or ranges to the helpers,
 * which take no lock of their own. Positions come from the handler's scroll offset and first
 * visible track. The ruler text is laid out separately for each bar, by marking which pixel
 * columns are taken and searching for free ones.
 */
#include "screens/CSongTimelinePainter.h"

#include "platform/CSynchLock.h"
#include "song/CCoda.h"
#include "song/CPattern.h"
#include "song/CSong.h"
#include "song/CTempoChange.h"
#include "song/CTrack.h"
#include "song/CVariableParameter.h"
#include "toolkit/CGraphicFont.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The image is cleared before the artwork is loaded into it, so any pixel the load leaves alone
// stays at zero.
std::unique_ptr<CGraphicAlphaImage> LoadImage(const char* name, int32_t w, int32_t h)
{
    auto image = std::make_unique<CGraphicAlphaImage>(w, h);
    image->Fill(0, 0);
    image->Load(name);
    return image;
}

// The sheet must be laid out in the section's own coordinates, since the hint rectangle is cut
// from the same place where Paint later puts it. The strip itself starts at 0, 0.
std::unique_ptr<CGraphicImage> CutHints(const CGraphicImage& sheet)
{
    auto strip = std::make_unique<CGraphicImage>(CSongHandler::kHintWidth, CSongHandler::kHintHeight);
    sheet.Blit(*strip, 0, 0, CSongHandler::kHintX, CSongHandler::kHintY, CSongHandler::kHintWidth,
               CSongHandler::kHintHeight);
    return strip;
}

// A hint drawn over the plain background of the strip; drawn width may be less than the image's.
std::unique_ptr<CGraphicImage> DrawnHints(const CGraphicImage& background, const char* name, int32_t w,
                                          int32_t drawn)
{
    auto strip = CutHints(background);
    CGraphicAlphaImage text(w, 19);
    text.Fill(0, 0);
    text.Load(name);
    // Drawn one pixel up, so the picture's top row falls outside the strip. A smaller drawn width
    // cuts the text off on the right.
    text.Draw(*strip, 0, -1, 0, 0, drawn, 19);
    return strip;
}

// A pattern's name keeps this far from each side of its cell.
constexpr int32_t kNameMargin = 2;
} // namespace

// The handler is kept by reference and must outlive the painter. There is nothing to paint with
// until Load has run.
CSongTimelinePainter::CSongTimelinePainter(const CSongHandler& handler) : m_handler(handler) {}

// Defined here because the header only forward-declares CGraphicFont, and the unique_ptr members
// need the complete type to destroy it.
CSongTimelinePainter::~CSongTimelinePainter() = default;

void CSongTimelinePainter::Load(const CGraphicImage& background, const CGraphicImage& normal,
                                const CGraphicImage& alt, const CGraphicImage& over)
{
    m_gridLine = LoadImage("SongGridLine", 1, 65);
    m_markerLine = LoadImage("SongMarkerLine", 3, 66);
    m_left = LoadImage("SongL", 5, 6);
    m_right = LoadImage("SongR", 6, 6);
    m_blank = LoadImage("SongBlank", 49, 15);
    m_pattern = LoadImage("SongPattern", 49, 15);
    m_misfit = LoadImage("SongPatternMisfit", 49, 15);
    m_repeatGrey = LoadImage("RepeatGrey", 48, 6);
    m_repeatColour = LoadImage("RepeatColour", 48, 6);
    m_tempoSign = LoadImage("TempoSign", 3, 6);

    // Three strips come ready-made from the button pictures, and the rest are drawn over the plain
    // background. A strip without an entry in this map is skipped by Paint.
    m_hints[CSongHandler::HintStrip::Markers] = CutHints(normal);
    m_hints[CSongHandler::HintStrip::Pattern] = CutHints(alt);
    m_hints[CSongHandler::HintStrip::Envelope] = CutHints(over);
    m_hints[CSongHandler::HintStrip::InsertBar] = DrawnHints(background, "Control8", 350, 350);
    m_hints[CSongHandler::HintStrip::DeleteBar] = DrawnHints(background, "Control7", 350, 350);
    m_hints[CSongHandler::HintStrip::SelectArea] = DrawnHints(background, "Control9", 187, 187);
    m_hints[CSongHandler::HintStrip::Paste] = DrawnHints(background, "Control10", 480, 480);
    m_hints[CSongHandler::HintStrip::RepeatStart] = DrawnHints(background, "Control4", 92, 92);
    m_hints[CSongHandler::HintStrip::RepeatCountSet] = DrawnHints(background, "Control6", 407, 407);
    m_hints[CSongHandler::HintStrip::RepeatCount] = DrawnHints(background, "Control5", 105, 105);
    m_hints[CSongHandler::HintStrip::Tempo] = DrawnHints(background, "Control11", 310, 310);
    // Shares its picture with the strip above but shows only the left 200 of its 310 columns.
    m_hints[CSongHandler::HintStrip::TempoSetOnly] = DrawnHints(background, "Control11", 310, 200);

    m_nameFont = std::make_unique<CGraphicFont>("Verdana", 11);
    m_smallFont = std::make_unique<CGraphicFont>("Verdana", 8, true);
    // The multiplication sign of the repeat counts, where the font that stands in for Verdana has it.
    m_countFont = std::make_unique<CGraphicFont>("Verdana", 8, true, false, true);
    // Chosen once, so that measuring a count and drawing it use the same sign.
    m_timesSign = m_countFont->HasCharacter(U'\u00D7') ? "\u00D7" : "x";
}

bool CSongTimelinePainter::ShowsWholeName(const std::string& name) const
{
    // Uses the same font and width as the cells in Paint. If the two drift apart, tips appear for
    // names that are whole, or are missing for shortened ones.
    return m_nameFont->Elide(name, CSongHandler::kBarWidth - 2 * kNameMargin) == name;
}

void CSongTimelinePainter::Paint(CGraphicImage& canvas) const
{
    const auto hint = m_hints.find(m_handler.GetHintStrip());
    if (hint != m_hints.end())
        hint->second->Blit(canvas, CSongHandler::kHintX, CSongHandler::kHintY, 0, 0, CSongHandler::kHintWidth,
                           CSongHandler::kHintHeight);

    CSong& song = m_handler.GetSong();
    // Held until Paint returns, so the pointers to tracks, patterns, repeat marks and tempo
    // changes that the helpers fetch stay valid against other threads that take this lock.
    CSynchLock lock(song.GetLock());
    const int32_t ew = m_handler.GetExtraWidth();
    const int32_t s = m_handler.ScrollX();
    const int32_t t = m_handler.FirstTrack();
    // Drawn before the clip is set, so the timeline's clip does not cut the marks.
    for (int32_t r = 0; r < CSongHandler::kVisibleTracks; ++r)
        if (t + r < song.GetTrackCount() && m_handler.IsSoloed(t + r))
            canvas.FillRect(CSongHandler::kSoloMarkX, CSongHandler::kRowsY + CSongHandler::kRowPitch * r,
                            CSongHandler::kSoloMarkWidth, CSongHandler::kRowHeight,
                            CSongHandler::kPlayColour);
    // From here on, bars and rows partly out of view can be drawn whole, and the clip trims them.
    CGraphicImage::ScopedClip clip(canvas, 127, CSongHandler::kAreaY, CSongHandler::kTimelineWidth + ew,
                                   CSongHandler::kAreaHeight);
    // A song with no tracks gets its first one here, under the lock, so the rows below have
    // something to show.
    if (song.GetTrackCount() == 0)
        song.AddTrack();
    const int32_t length = song.GetLengthInBars();
    // Rounded down, so a bar partly scrolled off the left still counts. With 49-pixel bars, a
    // scroll of 100 gives bar 2, with its first two pixels hidden.
    const int32_t first = s / CSongHandler::kBarWidth;
    // One past the last bar to paint. The 2 makes up for the cut-off bar on the left and the
    // division rounding down. The cap at length + 1 lets one empty bar show after the song's end.
    const int32_t last =
        std::min(first + (CSongHandler::kTimelineWidth + ew) / CSongHandler::kBarWidth + 2, length + 1);
    const int32_t tracks = song.GetTrackCount();
    const auto barX = [&](int32_t bar)
    { return CSongHandler::kBarWidth * bar - s + CSongHandler::kTimelineX; };
    // Works in doubled pixels and halves once at the end, which avoids rounding twice. Bar 2 with
    // scroll 10 and a text 25 wide gives (196 - 20 + 305 - 25) / 2 = 228. The numbers are literal,
    // so a change to kBarWidth or kTimelineX has to be made here too.
    const auto centre = [&](int32_t bar, int32_t width) { return (98 * bar - 2 * s + 305 - width) / 2; };

    // Empty cells go down before the marker lines and patterns after them, so a marker line shows
    // over an empty cell but is partly covered by a pattern.
    for (int32_t b = first; b < last; ++b)
    {
        for (int32_t r = 0; r < CSongHandler::kVisibleTracks && t + r < tracks; ++r)
        {
            if (song.GetTrack(t + r)->GetPattern(b) == nullptr)
                m_blank->Draw(canvas, barX(b), CSongHandler::kRowsY + CSongHandler::kRowPitch * r, 0, 0, 49,
                              15);
        }
    }

    // Runs up to and including last, since a marker stands on a bar's left edge and the final edge
    // closes the last bar. When both markers share a bar, the left one's sign is drawn.
    for (int32_t j = first; j <= last; ++j)
    {
        const bool leftMarker = j == m_handler.GetLeftMarker();
        if (!leftMarker && j != m_handler.GetRightMarker())
            continue;
        m_markerLine->Draw(canvas, barX(j) - 1, CSongHandler::kRowsY, 0, 0, 3, 66);
        // A marker's sign sits on the edge between bars j - 1 and j, where the repeat marks of
        // both may be. The test for a negative hover bar matters at j = 0, where -1 for no hover
        // would otherwise match j - 1.
        const bool hovered = m_handler.GetRepeatHoverBar() >= 0 &&
                             (m_handler.GetRepeatHoverBar() == j || m_handler.GetRepeatHoverBar() == j - 1);
        // The sign gives way to repeat marks, set or hovered, on either side, while its line
        // stays. Bar 0 has no bar before it to ask about.
        if (!hovered && !m_handler.HasRepeatMarks(j) && (j == 0 || !m_handler.HasRepeatMarks(j - 1)))
        {
            if (leftMarker)
                m_left->Draw(canvas, barX(j) - 2, CSongHandler::kRulerY, 0, 0, 5, 6);
            else
                m_right->Draw(canvas, barX(j) - 2, CSongHandler::kRulerY, 0, 0, 6, 6);
        }
    }

    for (int32_t k = first; k < last; ++k)
        PaintRulerText(canvas, k);

    for (int32_t b = first; b < last; ++b)
    {
        const int32_t beats = song.GetBarBeatsPerBar(b);
        for (int32_t r = 0; r < CSongHandler::kVisibleTracks && t + r < tracks; ++r)
        {
            const CPattern* pattern = song.GetTrack(t + r)->GetPattern(b);
            if (pattern == nullptr)
                continue;
            const int32_t y = CSongHandler::kRowsY + CSongHandler::kRowPitch * r;
            // A pattern whose beats per bar differ from those of the bar it lies in gets the other
            // picture, for instance a pattern of 3 beats in a bar of 4.
            const CGraphicAlphaImage& cell = pattern->GetBeatsPerBar() == beats ? *m_pattern : *m_misfit;
            cell.Draw(canvas, barX(b), y, 0, 0, 49, 15);
            const std::string name =
                m_nameFont->Elide(pattern->GetName(), CSongHandler::kBarWidth - 2 * kNameMargin);
            m_nameFont->DrawText(canvas, centre(b, m_nameFont->TextWidth(name)), y + 1, name, 0xFFFFFF);
        }
    }

    // Drawn after the cells, which start on the same column and would cover the lines. Including
    // last gives the final bar its right edge.
    for (int32_t j = first; j <= last; ++j)
        m_gridLine->Draw(canvas, barX(j), CSongHandler::kRowsY, 0, 0, 1, 65);

    if (m_handler.GetCheck(CSongHandler::kEnvelope))
        PaintEnvelopes(canvas, first, last);

    for (int32_t b = first; b < last; ++b)
        PaintRepeatMarks(canvas, b);

    for (int32_t b = first; b < last; ++b)
    {
        const int32_t x0 = barX(b);
        // The hover highlight goes under the sign and text, so both stay readable.
        if (b == m_handler.GetTempoHoverBar())
            canvas.BlendRect(x0, CSongHandler::kTempoY, 49, 6, 0xFFFFFF, 190);
        if (!m_handler.HasTempoChange(b))
            continue;
        // Dereferenced without a check, which relies on the HasTempoChange test just above.
        const CTempoChange& change = *m_handler.FindTempoChange(b);
        m_tempoSign->Draw(canvas, x0, CSongHandler::kTempoY, 0, 0, 3, 6);
        // A tempo of 120 with 3 beats reads "120 3:4".
        const std::string text =
            std::to_string(change.GetTempo()) + " " + std::to_string(change.GetBeatsPerBar()) + ":4";
        m_smallFont->DrawText(canvas, x0 + 5, 97, text, 0x000000);
    }

    // The insert mark straddles a bar line, four pixels to each side, because the new bar goes
    // between two others. The delete mark fills the inside of one bar. A negative bar means no
    // mark.
    if (m_handler.GetInsertMark() >= 0)
        canvas.BlendRect(barX(m_handler.GetInsertMark()) - 4, CSongHandler::kRowsY, 9, 66, 0xFFFFFF, 210);
    if (m_handler.GetDeleteMark() >= 0)
        canvas.BlendRect(barX(m_handler.GetDeleteMark()) + 1, CSongHandler::kRowsY, 48, 66, 0xFFFFFF, 210);
    const CSongHandler::Area& area = m_handler.GetArea();
    if (area.IsSet())
    {
        // The two corners may come in any order. Bars 5 and 3 start at bar 3 and cover |3 - 5| + 1
        // = 3 bars. The height leaves out the gap below the last row. Tracks scrolled out of view
        // give positions outside the timeline, which the clip trims.
        canvas.BlendRect(
            barX(std::min(area.barA, area.barB)),
            CSongHandler::kRowPitch * (std::min(area.trackA, area.trackB) - t) + CSongHandler::kRowsY,
            CSongHandler::kBarWidth * (std::abs(area.barB - area.barA) + 1),
            CSongHandler::kRowPitch * std::abs(area.trackB - area.trackA) + CSongHandler::kRowHeight,
            0xFFFFFF, 210);
    }

    // Painted last so that nothing covers it. Each sixteenth is three pixels, so sixteenth 8
    // stands 24 pixels right of the bar line.
    if (song.GetPlaying() != 0 && m_handler.GetPlayCursorBar() >= 0)
        canvas.FillRect(3 * m_handler.GetPlayCursorSixteenth() + barX(m_handler.GetPlayCursorBar()),
                        CSongHandler::kRowsY, 1, 66, CSongHandler::kPlayColour);
}

// Draws each visible track's envelope as a line through its points. Paint calls it with the lock
// and the clip in place, so lines may run past both ends of the view.
void CSongTimelinePainter::PaintEnvelopes(CGraphicImage& canvas, int32_t first, int32_t last) const
{
    const CSong& song = m_handler.GetSong();
    const int32_t s = m_handler.ScrollX();
    const int32_t t = m_handler.FirstTrack();
    for (int32_t r = 0; r < CSongHandler::kVisibleTracks && t + r < song.GetTrackCount(); ++r)
    {
        const CVariableParameter& envelope = song.GetTrack(t + r)->GetEnvelope();
        // Zero lies at the bottom of the envelope's height and kUnity 14 pixels above it.
        // Multiplying before dividing keeps the fraction in whole-number arithmetic.
        const auto valueY = [&](int32_t v)
        {
            return CSongHandler::kRowsY + CSongHandler::kRowPitch * r + CSongHandler::kEnvelopeHeight -
                   v * 14 / CSongHandler::kUnity;
        };
        // A position is a fraction of its bar in units of kUnity, so half of kUnity in a 49-pixel
        // bar is 24 pixels in.
        const auto pointX = [&](int32_t bar, int32_t position)
        {
            return CSongHandler::kBarWidth * bar + CSongHandler::kBarWidth * position / CSongHandler::kUnity -
                   s + CSongHandler::kTimelineX;
        };
        // The line starts at the first bar's left edge with the envelope's value there, so it
        // enters the view at the right height even if the previous point is out of sight.
        int32_t px = pointX(first, 0);
        int32_t py = valueY(envelope.GetValue(first, 0));
        bool complete = false;
        std::vector<CGraphicImage::Point> points;
        // A negative index means no point follows. The loop is then skipped and the level line
        // below covers the whole view.
        for (int32_t i = envelope.FindNextPoint(first, 0); i >= 0 && i < envelope.GetPointCount(); ++i)
        {
            const int32_t x = pointX(envelope.GetPointBar(i), envelope.GetPointPosition(i));
            const int32_t y = valueY(envelope.GetPointValue(i));
            canvas.DrawLine(px, py, x, y, CSongHandler::kPlayColour, 256);
            points.push_back({x, y});
            px = x;
            py = y;
            // The first point beyond the view is still drawn to, as the slope of the last visible
            // stretch depends on it. Later points cannot affect what is seen.
            if (envelope.GetPointBar(i) > last)
            {
                complete = true;
                break;
            }
        }
        // With no point beyond the view, the last value is carried on level to the end.
        if (!complete)
            canvas.DrawLine(px, py, CSongHandler::kBarWidth * last - s + CSongHandler::kTimelineX, py,
                            CSongHandler::kPlayColour, 256);
        // The handles go over the lines, which would otherwise cross their centres.
        for (const CGraphicImage::Point& point : points)
        {
            canvas.FillRect(point.x - 2, point.y - 2, 5, 5, 0xFFFFFF);
            canvas.FillRect(point.x - 1, point.y - 1, 3, 3, 0x000000);
        }
    }
}

// Works in columns counted from the bar's left edge: it reserves those of the repeat marks, then
// looks for places for the number and the counts, and draws only at the end.
void CSongTimelinePainter::PaintRulerText(CGraphicImage& canvas, int32_t bar) const
{
    // The columns of the bar that the bar line and the marks take, a mark shown grey under the
    // mouse included.
    using Columns = std::array<bool, CSongHandler::kBarWidth>;
    Columns marks{};
    const auto take = [](Columns& columns, int32_t from, int32_t width)
    {
        // Clamped to the bar, so callers may pass a range that runs over either edge.
        for (int32_t x = std::max(from, 0); x < std::min(from + width, CSongHandler::kBarWidth); ++x)
            columns[static_cast<size_t>(x)] = true;
    };
    const auto fits = [](const Columns& columns, int32_t from, int32_t width)
    {
        // Column 0 belongs to the bar line. This check also keeps the loop below inside the array,
        // since the searches try places off both ends.
        if (from < 1 || from + width > CSongHandler::kBarWidth)
            return false;
        for (int32_t x = from; x < from + width; ++x)
            if (columns[static_cast<size_t>(x)])
                return false;
        return true;
    };
    // Text keeps a column of ruler between itself and a mark or the bar line; texts side by side
    // are kept apart by their own spacing.
    take(marks, 0, 2);
    // The same without the spare columns, for a number that would otherwise not be shown at all.
    Columns tight{};
    take(tight, 0, 1);
    const CCoda* coda = m_handler.FindCoda(bar);
    const bool hovered = bar == m_handler.GetRepeatHoverBar();
    // The low eight bits hold the level, and the kStartPart and kCountPart bits tell which kind of
    // mark is under the mouse.
    const int32_t hoverLevel = m_handler.GetRepeatHoverPart() & 0xFF;
    struct Label
    {
        std::string text;
        GraphicColour colour;
        int32_t width;
        int32_t mark;
    };
    std::vector<Label> labels;
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        const bool hoverStart = hovered && (m_handler.GetRepeatHoverPart() & CSongHandler::kStartPart) != 0 &&
                                hoverLevel == level;
        const bool hoverCount = hovered && (m_handler.GetRepeatHoverPart() & CSongHandler::kCountPart) != 0 &&
                                hoverLevel == level;
        const int32_t count = coda != nullptr ? coda->GetRepeatCount(level) : 0;
        // Start marks are stacked from the left, 6 columns a level, and count marks from the
        // right, 8 a level. At level 1 the start mark covers columns 7 to 12 and the count mark 32
        // to 39, each with a spare column on both sides in marks. PaintRepeatMarks draws at these
        // same offsets, so change them together.
        if ((coda != nullptr && coda->GetRepeatStart(level) != 0) || hoverStart)
        {
            take(marks, 6 * level, 8);
            take(tight, 1 + 6 * level, 6);
        }
        if (count != 0 || hoverCount)
        {
            take(marks, 39 - 8 * level, 10);
            take(tight, 40 - 8 * level, 8);
        }
        // A count mark that is merely hovered takes up room but has no number to show. A stored
        // count of 3 is labelled 4.
        if (count != 0)
        {
            // The number of times the section plays, as the hover label counts it.
            std::string text = m_timesSign + std::to_string(count + 1);
            const int32_t width = m_countFont->TextWidth(text);
            labels.push_back({std::move(text), CSongHandler::kLevelColours[level], width, 40 - 8 * level});
        }
    }

    // Each count goes right beside its own mark: on its left where there is room, else on its
    // right. Returns where each went (-1 for nowhere).
    const auto placeLabels = [&](Columns columns)
    {
        // The columns come in as a copy, so one trial does not affect the next. Labels are placed
        // in level order, and where room is short the lower levels get it first.
        std::vector<int32_t> places;
        for (const Label& label : labels)
        {
            int32_t place = -1;
            // Both places leave one spare column beside the 8-column mark. At level 1 the mark
            // starts at 32, so a label 8 wide tries 23 to 30, then 41 to 48.
            for (const int32_t x : {label.mark - 1 - label.width, label.mark + 9})
            {
                if (fits(columns, x, label.width))
                {
                    place = x;
                    take(columns, x, label.width);
                    break;
                }
            }
            places.push_back(place);
        }
        return places;
    };

    // The number keeps to the middle of the bar when the counts fit around it there, else moves
    // as little as lets them fit. Where no place does, it stays as near the middle as the marks
    // allow (right against them when the bar is that crowded) and the counts without room are left
    // out; hovering a count mark still shows its count.
    const std::string number = std::to_string(bar + 1);
    const int32_t numberWidth = m_smallFont->TextWidth(number);
    // A count right against the number would read as one word with it ("4x2").
    constexpr int32_t kNumberGap = 2;
    const int32_t middle = (CSongHandler::kBarWidth - numberWidth) / 2;
    int32_t numberPlace = -1;
    std::vector<int32_t> labelPlaces;
    bool allPlaced = false;
    // Searches outwards from the middle, left before right. The first place that fits the number
    // alone is remembered, but the search goes on until one also leaves room for every count. With
    // no counts, the first fit ends it.
    for (int32_t shift = 0; shift < CSongHandler::kBarWidth && !allPlaced; ++shift)
    {
        for (const int32_t x : {middle - shift, middle + shift})
        {
            if (!fits(marks, x, numberWidth))
                continue;
            Columns columns = marks;
            take(columns, x - kNumberGap, numberWidth + 2 * kNumberGap);
            std::vector<int32_t> places = placeLabels(columns);
            if (numberPlace < 0)
                numberPlace = x;
            if (std::find(places.begin(), places.end(), -1) == places.end())
            {
                numberPlace = x;
                labelPlaces = std::move(places);
                allPlaced = true;
                break;
            }
        }
    }
    // Even the number alone found no place, so it is tried again without the spare columns around
    // the marks.
    if (numberPlace < 0)
    {
        for (int32_t shift = 0; shift < CSongHandler::kBarWidth && numberPlace < 0; ++shift)
        {
            for (const int32_t x : {middle - shift, middle + shift})
            {
                if (fits(tight, x, numberWidth))
                {
                    numberPlace = x;
                    break;
                }
            }
        }
    }
    // The counts are placed around the number that was settled on. This also gives labelPlaces one
    // entry per label, which the drawing loop relies on.
    if (!allPlaced)
    {
        Columns columns = marks;
        if (numberPlace >= 0)
            take(columns, numberPlace - kNumberGap, numberWidth + 2 * kNumberGap);
        labelPlaces = placeLabels(columns);
    }

    const int32_t x0 = CSongHandler::kBarWidth * bar - m_handler.ScrollX() + CSongHandler::kTimelineX;
    if (numberPlace >= 0)
        m_smallFont->DrawText(canvas, x0 + numberPlace, CSongHandler::kRulerTextY, number, 0x000000);
    for (size_t i = 0; i < labels.size(); ++i)
    {
        if (labelPlaces[i] >= 0)
            m_countFont->DrawText(canvas, x0 + labelPlaces[i], CSongHandler::kRulerTextY, labels[i].text,
                                  labels[i].colour);
    }
}

// Marks of the hovered bar go down in grey first, and the marks that are set are then drawn in
// colour over them. Both pictures span a whole bar, so each mark is cut from the offset at which
// it is drawn.
void CSongTimelinePainter::PaintRepeatMarks(CGraphicImage& canvas, int32_t bar) const
{
    const int32_t x0 = CSongHandler::kBarWidth * bar - m_handler.ScrollX() + CSongHandler::kTimelineX;
    if (bar == m_handler.GetRepeatHoverBar())
    {
        const int32_t level = m_handler.GetRepeatHoverPart() & 0xFF;
        if ((m_handler.GetRepeatHoverPart() & CSongHandler::kStartPart) != 0)
        {
            m_repeatGrey->Draw(canvas, x0 + 1 + 6 * level, CSongHandler::kRulerY, 6 * level, 0, 6, 6);
        }
        else
        {
            // A hover part without the start bit is taken as a count mark.
            m_repeatGrey->Draw(canvas, x0 + 40 - 8 * level, CSongHandler::kRulerY, 40 - 8 * level, 0, 8, 6);
            const CCoda* coda = m_handler.FindCoda(bar);
            const int32_t count = coda != nullptr ? coda->GetRepeatCount(level) : 0;
            if (count != 0)
            {
                const GraphicColour colour = CSongHandler::kLevelColours[level];
                // A box in the level's colour with a white one inside it leaves a one-pixel frame.
                // At level 0 the frame spans columns 27 to 40, and a text 6 wide starts at 34 - 3
                // = 31, in its middle.
                canvas.FillRect(x0 - 8 * level + 27, 30, 14, 12, colour);
                canvas.FillRect(x0 - 8 * level + 28, 31, 12, 10, 0xFFFFFF);
                const std::string text = std::to_string(count + 1);
                m_smallFont->DrawText(canvas, x0 - 8 * level + 34 - m_smallFont->TextWidth(text) / 2, 31,
                                      text, colour);
            }
        }
    }
    // Must come before the dereference below, as a bar may have no coda.
    if (!m_handler.HasRepeatMarks(bar))
        return;
    const CCoda& coda = *m_handler.FindCoda(bar);
    for (int32_t level = 0; level < CCoda::kLevelCount; ++level)
    {
        if (coda.GetRepeatStart(level) != 0)
            m_repeatColour->Draw(canvas, x0 + 1 + 6 * level, CSongHandler::kRulerY, 6 * level, 0, 6, 6);
        if (coda.GetRepeatCount(level) != 0)
            m_repeatColour->Draw(canvas, x0 + 40 - 8 * level, CSongHandler::kRulerY, 40 - 8 * level, 0, 8, 6);
    }
}

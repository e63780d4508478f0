// The play cursor on the pattern grid, with playback running on the simulated clock: the thread
// is held at each of its sleeps while the editor reads the heard position, so every check sees a
// moment the card really reached.

#include "engine/CPlayback.h"
#include "engine/PlaybackTestSupport.h"
#include "screens/CPatternHandler.h"
#include "screens/CScreenSelection.h"
#include "screens/ViewFixture.h"
#include "song/RenderFixture.h"
#include "sound/SampleFixtures.h"

#include <QPaintEvent>
#include <QTest>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <vector>

namespace
{
// The grid of a four-beat bar: content starts 10 pixels into the section and a beat is 96 wide.
constexpr int32_t kCursorContentLeft = 10;
constexpr int32_t kCursorSixteenthWidth = 24;
constexpr int32_t kCursorEditorX = 324;

// What the editor showed at one held sleep of the playback thread.
struct CursorMoment
{
    int32_t bar;
    int32_t sixteenth;
    const CPattern* heard;
    int32_t cursorX;
    // The view's columns painted after the cursor was moved.
    std::vector<QRect> painted;
};

class PaintRecorder : public QObject
{
public:
    std::vector<QRect> rects;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region())
                rects.push_back(rect);
        return QObject::eventFilter(watched, event);
    }
};

// Two patterns of one drum: A in bar 0, B in bar 1, the selection both bars, played once.
class PatternPlayCursorTest : public ViewFixture
{
protected:
    void SetUp() override
    {
        CSong& song = m_document.GetSong();
        CSound* drum = song.GetSound(0);
        drum->SetSample(rendertest::ConstantSample(2000, 1000, 1000));
        drum->SetSource("kick.wav", "");
        m_a = song.GetPattern(0);
        rendertest::Hit(*m_a, 0, 0);
        m_b = song.AddPattern();
        rendertest::Hit(*m_b, 0, 8);
        song.GetTrack(0)->SetPattern(1, m_b);
        song.SetLoop(0);
        song.SetSelectionStartBar(0);
        song.SetSelectionEndBar(2);

        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.installEventFilter(&m_paints);
    }

    CPatternHandler& Editor()
    {
        return static_cast<CPatternHandler&>(m_view->GetSection(CBrixPulseView::kPatternEditor));
    }

    void Show(const CPattern* pattern)
    {
        m_view->GetSelection().SetPattern(m_document.GetSong().GetPatternIndex(pattern));
        QCoreApplication::processEvents();
    }

    // Plays, holding the thread at each sleep for `moments` sleeps; atMoment may act on the
    // playback meanwhile.
    std::vector<CursorMoment> Run(CPattern* loop, size_t moments,
                                  const std::function<void(CPlayback&, const CursorMoment&)>& atMoment = {})
    {
        CSong& song = m_document.GetSong();
        playbacktest::CSimulatedClock clock;
        playbacktest::COutputLog log;
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool release = false;
        bool done = false;
        clock.OnSleep(
            [&](int64_t)
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (done)
                    return;
                held = true;
                changed.notify_all();
                changed.wait(lock, [&] { return release || done; });
                release = false;
                held = false;
            });
        CPlayback playback(
            song, [&] { return std::make_unique<playbacktest::CFakeOutput>(clock, log); }, nullptr, &clock,
            playbacktest::SimulatedOptions());
        playback.SetPatternLoop(loop);
        EXPECT_TRUE(playback.StartPlayback());
        std::vector<CursorMoment> seen;
        while (seen.size() < moments)
        {
            {
                // The end of the run is not signalled, so it is looked for now and then.
                std::unique_lock<std::mutex> lock(mutex);
                const auto heldNow = [&] { return held && !release; };
                for (int32_t wait = 0; wait < 2000 && !heldNow() && playback.IsRunning(); ++wait)
                    changed.wait_for(lock, std::chrono::milliseconds(10), heldNow);
                if (!heldNow())
                    break;
            }
            QCoreApplication::processEvents();
            m_paints.rects.clear();
            Editor().OnPlayPosition();
            QCoreApplication::processEvents();
            CursorMoment moment{song.GetLastReportedBar(), song.GetLastReportedSixteenth(),
                                song.GetLastReportedPattern(), Editor().GetPlayCursorX(), m_paints.rects};
            if (atMoment)
                atMoment(playback, moment);
            seen.push_back(std::move(moment));
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
            changed.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            changed.notify_all();
        }
        playback.StopPlayback();
        return seen;
    }

    static int32_t Column(int32_t sixteenth)
    {
        return kCursorContentLeft + kCursorSixteenthWidth * sixteenth;
    }

    PaintRecorder m_paints;
    CPattern* m_a = nullptr;
    CPattern* m_b = nullptr;
};

TEST_F(PatternPlayCursorTest, LoopOfTheShownPatternMovesTheCursorColumnByColumnAndRepaintsOnlyThose)
{
    Show(m_a);
    const std::vector<CursorMoment> seen = Run(m_a, 400);
    ASSERT_EQ(seen.size(), 400u);
    std::set<int32_t> columns;
    int32_t previous = -1;
    for (const CursorMoment& moment : seen)
    {
        ASSERT_EQ(moment.heard, m_a);
        ASSERT_EQ(moment.cursorX, Column(moment.sixteenth)) << "bar " << moment.bar;
        columns.insert(moment.cursorX);
        // Only the column left and the column entered are painted again.
        for (const QRect& rect : moment.painted)
        {
            EXPECT_EQ(rect.width(), 1);
            const int32_t x = rect.x() - kCursorEditorX;
            EXPECT_TRUE(x == moment.cursorX || x == previous) << x;
        }
        if (moment.cursorX != previous)
        {
            EXPECT_FALSE(moment.painted.empty());
        }
        previous = moment.cursorX;
    }
    // Round after round the cursor crosses every sixteenth of the bar.
    EXPECT_EQ(columns.size(), 16u);
    EXPECT_EQ(*columns.begin(), Column(0));
    EXPECT_EQ(*columns.rbegin(), Column(15));
}

TEST_F(PatternPlayCursorTest, ShownPatternTakenIntoTheLoopGetsTheCursorOnlyOnceItIsHeard)
{
    Show(m_b);
    bool switched = false;
    const std::vector<CursorMoment> seen = Run(m_a, 500,
                                               [&](CPlayback& playback, const CursorMoment& moment)
                                               {
                                                   if (!switched && moment.sixteenth >= 6)
                                                   {
                                                       playback.SetPatternLoop(m_b);
                                                       switched = true;
                                                   }
                                               });
    ASSERT_TRUE(switched);
    size_t first = 0;
    while (first < seen.size() && seen[first].cursorX < 0)
    {
        EXPECT_EQ(seen[first].heard, m_a);
        ++first;
    }
    ASSERT_LT(first, seen.size()) << "the cursor never came to the shown pattern";
    // The switch waited for the bar line: the cursor starts at the bar's first column, not where
    // the loop was when B was asked for.
    EXPECT_EQ(seen[first].heard, m_b);
    EXPECT_EQ(seen[first].cursorX, Column(0));
    for (size_t i = first; i < seen.size(); ++i)
        EXPECT_EQ(seen[i].cursorX, Column(seen[i].sixteenth));
}

TEST_F(PatternPlayCursorTest, SongPlaysTheCursorOnlyInTheBarsThatHoldTheShownPattern)
{
    Show(m_b);
    const std::vector<CursorMoment> seen = Run(nullptr, 1000);
    bool sawBarZero = false;
    bool sawBarOne = false;
    for (const CursorMoment& moment : seen)
    {
        ASSERT_EQ(moment.heard, nullptr);
        if (moment.bar == 0)
        {
            sawBarZero = true;
            EXPECT_EQ(moment.cursorX, -1);
        }
        else if (moment.bar == 1)
        {
            sawBarOne = true;
            EXPECT_EQ(moment.cursorX, Column(moment.sixteenth));
        }
    }
    EXPECT_TRUE(sawBarZero);
    EXPECT_TRUE(sawBarOne);
}

TEST_F(PatternPlayCursorTest, StopTakesTheCursorOffTheGrid)
{
    Show(m_a);
    const std::vector<CursorMoment> seen = Run(m_a, 50);
    ASSERT_FALSE(seen.empty());
    ASSERT_GE(seen.back().cursorX, 0);
    m_paints.rects.clear();
    Editor().OnPlayStopped();
    QCoreApplication::processEvents();
    EXPECT_EQ(Editor().GetPlayCursorX(), -1);
    ASSERT_FALSE(m_paints.rects.empty());
    EXPECT_EQ(m_paints.rects.front().x() - kCursorEditorX, seen.back().cursorX);
}

} // namespace

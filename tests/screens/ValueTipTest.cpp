/*
 * Checks that the view can tell a control's value in words, and that the tip with those words
 * appears, changes and vanishes with the pointer. The fixture lays out a real view and gives the
 * first drum a silent sample. One test sets values straight on the song and asks the view for the
 * text by control id; the other moves the real cursor, drags a pan slider and reads the tip being
 * shown.
 */
#include "ViewFixture.h"
#include "effects/CEffectClassList.h"
#include "screens/CTipAdapter.h"
#include "screens/CValueText.h"
#include "song/CSong.h"
#include "song/CTrack.h"
#include "sound/CSound.h"
#include "toolkit/CGraphicHScroll.h"

#include <QCursor>
#include <QTest>
#include <string>

namespace
{
CSampleBuffer Silence(int32_t frames)
{
    CSampleBuffer buffer;
    buffer.Allocate(frames);
    for (int32_t i = 0; i < frames; ++i)
        buffer[i] = StereoFrame{0, 0};
    return buffer;
}

class ValueTipTest : public ViewFixture
{
protected:
    ValueTipTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.OnInitialUpdate();
        m_drum = Song().GetSound(0);
        m_drum->SetSource("kick.wav", "");
        m_drum->SetSample(Silence(88200));
        // The drum was changed on the song and not through a control, so the list is told to
        // refresh.
        Drums().RefreshRows();
    }

    CSong& Song() { return m_document.GetSong(); }
    // The cast is unchecked: it holds because MakeView builds the real sections.
    CDrumsHandler& Drums()
    {
        return static_cast<CDrumsHandler&>(m_view->GetSection(CBrixPulseView::kDrumList));
    }
    CAudioHandler& Audio()
    {
        return static_cast<CAudioHandler&>(m_view->GetSection(CBrixPulseView::kAudioSettings));
    }

    // The pointer itself goes there too: a control that lets the mouse go hands the move on to
    // whatever lies under the real pointer.
    void MoveTo(QPoint at)
    {
        QCursor::setPos(m_view->mapToGlobal(at));
        QTest::mouseMove(m_view->windowHandle(), at);
    }

    CSound* m_drum = nullptr;
};
} // namespace

TEST_F(ValueTipTest, EachKindOfValueIsToldInItsOwnUnit)
{
    // 256 is 100%, so 192 is 75%. Pan 32 is (128 - 32) / 128 = 75% left.
    Song().SetMasterVolume(192);
    m_drum->SetVolume(64);
    m_drum->SetPan(32);
    Song().GetTrack(0)->SetVolume(256);
    m_drum->SetTrim(4410, 22050, 441, 0);
    m_drum->SetStretch(6, 0, 6);
    // 180 steps down at 24 to the semitone: 7 semitones and 12/24, or 50 cents.
    m_drum->SetTuning(-(7 * 24 + 12));
    m_drum->SetAccent(384);
    m_drum->SetEffect(0, CEffectClassList::FindByName("CDelay"));
    m_drum->SetEffectValue(0, 0, 22050);
    m_drum->SetEffect(1, CEffectClassList::FindByName("CTremolo"));
    m_drum->SetEffectValue(1, 1, 2048);
    m_view->ShowSoundsScreen();
    Audio().ShowDrum(m_drum);

    struct Case
    {
        int32_t id;
        const char* what;
        const char* expected;
    };
    // A slider's id is kSliderBase plus slot times kSlotStride plus parameter. The delay type is
    // not set above; Normal is what it starts with.
    const Case cases[] = {
        {CControlHandler::kVolume, "master volume", "75%"},
        {CDrumsHandler::kLevelBase, "drum level", "25%"},
        {CDrumsHandler::kPanBase, "drum pan", "L 75%"},
        {CSongHandler::kFirstLevel, "track level", "100%"},
        {CAudioHandler::kTrimStart, "trim start", "100.0 ms"},
        {CAudioHandler::kFadeIn, "fade in", "10.0 ms"},
        {CAudioHandler::kStretchLength, "stretch length", "6 sixteenths (1.5 beats)"},
        {CAudioHandler::kTuningSemitones, "tuning", "-7 semitones 50 cents"},
        {CAudioHandler::kAccent, "accent", "150%"},
        {CAudioHandler::kSliderBase, "delay time", "500.0 ms"},
        {CAudioHandler::kSliderBase + CAudioHandler::kSlotStride + 1, "tremolo speed", "5.38 Hz"},
        {CAudioHandler::kChoiceBase, "delay type", "Normal"},
        // Scrollbars that move the view have no value to tell.
        {CSongHandler::kHScroll, "timeline", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_view->GetControlTip(c.id), c.expected) << c.what;
}

TEST_F(ValueTipTest, TheTipShowsOnHoverFollowsTheValueAndGoesWithThePointer)
{
    m_view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    const QPoint corner = m_view->mapToGlobal(QPoint(1, 1));
    // A platform may ignore the request to move the cursor, so the position is read back before
    // the test relies on it.
    QCursor::setPos(corner);
    if (QCursor::pos() != corner)
        GTEST_SKIP() << "this platform does not let the test place the cursor";
    QWindow* window = m_view->windowHandle();
    const QWidget* pan = m_view->GetControl(CDrumsHandler::kPanBase);
    ASSERT_EQ(m_drum->GetPan(), 128);

    MoveTo(pan->geometry().center());
    EXPECT_EQ(m_view->GetTips().Shown().toStdString(), "Centre");

    // Dragging the thumb: the tip follows the value while the button is still down.
    const auto& behaviour = static_cast<const CGraphicHScroll*>(pan)->Behaviour();
    // What the track leaves of the length is the two arrows, half each. The thumb's offset counts
    // from the track's start, so the arrow is added to it.
    const int32_t arrow = (behaviour.Length() - behaviour.TrackLength()) / 2;
    const QPoint thumb(pan->x() + arrow + behaviour.ThumbOffset() + behaviour.ThumbLength() / 2,
                       pan->geometry().center().y());
    MoveTo(thumb);
    QTest::mousePress(window, Qt::LeftButton, {}, thumb);
    MoveTo(thumb + QPoint(12, 0));
    // Without a real change of pan the next check would pass on a tip still saying Centre.
    ASSERT_GT(m_drum->GetPan(), 128);
    EXPECT_EQ(m_view->GetTips().Shown().toStdString(), CValueText::Pan(m_drum->GetPan()));
    QTest::mouseRelease(window, Qt::LeftButton, {}, thumb + QPoint(12, 0));
    EXPECT_EQ(m_view->GetTips().Shown().toStdString(), CValueText::Pan(m_drum->GetPan()));

    // Off the slider onto a plain part of the window, the tip goes.
    MoveTo(QPoint(300, 300));
    EXPECT_TRUE(m_view->GetTips().Shown().isEmpty());
}

// Renders every skin image and every skinned control in each of its states into PNG files, so that
// the artwork and the controls can be looked at without the program. The controls are driven
// through real mouse events, so each picture shows what the user would see in that state.

#include "screens/CHitMarkPainter.h"
#include "toolkit/CCursorResource.h"
#include "toolkit/CGraphicAlphaImage.h"
#include "toolkit/CGraphicButton.h"
#include "toolkit/CGraphicCheckbox.h"
#include "toolkit/CGraphicHScroll.h"
#include "toolkit/CGraphicImage.h"
#include "toolkit/CGraphicNumberOption.h"
#include "toolkit/CGraphicTextOption.h"
#include "toolkit/CGraphicVScroll.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
struct ImageEntry
{
    // Handed to Load and also used in the name of the picture, "skin-<name>.png", so two entries
    // with the same name would overwrite each other.
    const char* name;
    int32_t width;
    int32_t height;
    // Chooses the way SkinImages loads the image: through a CGraphicAlphaImage drawn over a
    // checkerboard, or straight into the canvas.
    bool alpha;
};

// The program's images with their sizes.
const ImageEntry kImages[] = {
    {"Logo", 265, 145, false},
    {"Copyright", 780, 13, false},
    {"ControlBarBackground", 780, 39, false},
    {"ControlBarButtons", 764, 23, true},
    {"ControlBarButtonsOver", 764, 23, true},
    {"ControlBarButtonsPressed", 764, 23, true},
    {"ControlBarButtonsDisabled", 764, 23, true},
    {"StopButton", 64, 23, true},
    {"StopButtonOver", 64, 23, true},
    {"StopButtonPressed", 64, 23, true},
    {"SongScreenBackground", 780, 499, false},
    {"SongScreenButtons", 772, 479, true},
    {"SongScreenButtonsAlt", 772, 479, true},
    {"SongScreenButtonsOver", 772, 472, true},
    {"SongScreenButtonsPressed", 772, 472, true},
    {"SongScreenButtonsPressedAlt", 772, 472, true},
    {"DrumScreenBackground", 780, 491, false},
    {"DrumScreenButtons", 770, 458, true},
    {"DrumScreenButtonsAlt", 770, 458, true},
    {"DrumScreenButtonsOver", 770, 458, true},
    {"DrumScreenButtonsPressed", 770, 458, true},
    {"DrumScreenButtonsPressedAlt", 770, 458, true},
    {"PatternNormalHit", 11, 11, true},
    {"PatternAccentHit", 11, 11, true},
    {"PatternMouseOver", 11, 11, true},
    {"Control4", 92, 19, true},
    {"Control5", 105, 19, true},
    {"Control6", 407, 19, true},
    {"Control7", 350, 19, true},
    {"Control8", 350, 19, true},
    {"Control9", 187, 19, true},
    {"Control10", 480, 19, true},
    {"Control11", 310, 19, true},
    {"RepeatColour", 48, 6, true},
    {"RepeatGrey", 48, 6, true},
    {"SongBlank", 49, 15, true},
    {"SongPattern", 49, 15, true},
    {"SongPatternMisfit", 49, 15, true},
    {"SongGridLine", 1, 65, true},
    {"SongMarkerLine", 3, 66, true},
    {"SongL", 5, 6, true},
    {"SongR", 6, 6, true},
    {"TempoSign", 3, 6, true},
    {"SoundsPlus", 9, 9, true},
    {"SoundsMinus", 9, 9, true},
    {"ScrollUpNormal", 15, 16, true},
    {"ScrollUpPressed", 15, 16, true},
    {"ScrollUpOver", 15, 16, true},
    {"ScrollThumbTop", 15, 7, true},
    {"ScrollThumbMid", 15, 7, true},
    {"ScrollNormal", 15, 7, true},
};

// Cursors repeats the length of this list, 7, in its sheet width and its loop, so a new entry
// needs both changed.
const char* const kCursors[] = {"106", "108", "109", "110", "112", "113", "114"};

// Small pictures are enlarged, each pixel a sharp square, so that their pixels can be seen.
int32_t ScaleFor(int32_t width, int32_t height)
{
    // Both sides must be small: an 11 by 11 hit mark grows 8 times to 88 by 88, but the 1 by 65
    // grid line is too tall and falls to the next rule.
    if (width <= 64 && height <= 64)
    {
        return 8;
    }
    // Only the width counts here: a 92 by 19 control grows to 276 by 57, while anything 200 or
    // wider keeps its size.
    return width < 200 ? 3 : 1;
}

QImage ToQImage(const CGraphicImage& image, int32_t scale)
{
    // The inner QImage only wraps the pixels of the CGraphicImage, in blue, green, red byte order.
    // The copy gives the result its own memory, since callers keep it after their canvas is gone.
    QImage copy =
        QImage(image.PixelAddress(0, 0), image.Width(), image.Height(), image.Stride(), QImage::Format_BGR888)
            .copy();
    if (scale > 1)
    {
        // The fast transformation repeats pixels instead of blending them, which keeps the squares
        // sharp.
        copy = copy.scaled(image.Width() * scale, image.Height() * scale, Qt::IgnoreAspectRatio,
                           Qt::FastTransformation);
    }
    return copy;
}

// Shows through wherever an image is transparent, so that clear areas can be told from painted
// ones.
void Checkerboard(CGraphicImage& canvas)
{
    for (int32_t y = 0; y < canvas.Height(); y += 4)
    {
        for (int32_t x = 0; x < canvas.Width(); x += 4)
        {
            // The sum of column and row alternates the shade: (4, 0) gives 1 and is dark, (4, 4)
            // gives 2 and is light.
            const bool dark = ((x / 4) + (y / 4)) % 2 != 0;
            canvas.FillRect(x, y, 4, 4, dark ? MakeColour(150, 150, 150) : MakeColour(215, 215, 215));
        }
    }
}

// Writes pictures into one folder and keeps the tally for main. A failure is printed and
// remembered in m_failed, which is never cleared, but the work goes on, so one run reports all the
// images that do not load.
class Gallery
{
public:
    explicit Gallery(const QString& folder) : m_folder(folder) {}

    // Callers here ignore the result, because m_failed already carries a failure to the exit code.
    // Only pictures that were really written are counted.
    bool Save(const QImage& image, const QString& name)
    {
        const QString path = m_folder.filePath(name + ".png");
        if (!image.save(path))
        {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            m_failed = true;
            return false;
        }
        ++m_written;
        return true;
    }

    void SkinImages()
    {
        for (const ImageEntry& entry : kImages)
        {
            CGraphicImage canvas(entry.width, entry.height);
            Checkerboard(canvas);
            bool loaded = false;
            if (entry.alpha)
            {
                CGraphicAlphaImage image(entry.width, entry.height);
                // Cleared before loading so that Draw has defined pixels to work with even if Load
                // brings none.
                image.Fill(0, 0);
                loaded = image.Load(entry.name);
                image.Draw(canvas, 0, 0, 0, 0, entry.width, entry.height);
            }
            else
            {
                loaded = canvas.Load(entry.name);
            }
            // The picture is saved even when the load failed; the message and the exit code tell
            // that it is not to be relied on.
            if (!loaded)
            {
                std::fprintf(stderr, "the image %s does not load\n", entry.name);
                m_failed = true;
            }
            Save(ToQImage(canvas, ScaleFor(entry.width, entry.height)), QString("skin-%1").arg(entry.name));
        }
    }

    void Cursors()
    {
        // Seven cells side by side, each 40 pixels enlarged 4 times, which makes 1120 by 160.
        QImage sheet(7 * 40 * 4, 40 * 4, QImage::Format_RGB32);
        QPainter painter(&sheet);
        for (int32_t i = 0; i < 7; ++i)
        {
            CGraphicImage ground(40, 40);
            Checkerboard(ground);
            painter.drawImage(i * 160, 0, ToQImage(ground, 4));
            CCursorResource cursor;
            if (!cursor.Load(kCursors[i]))
            {
                std::fprintf(stderr, "the cursor %s does not load\n", kCursors[i]);
                m_failed = true;
                // Leaves the bare checkerboard in this cell, so the other cursors keep their
                // places.
                continue;
            }
            // Wraps the cursor's pixels without copying them, 4 bytes to a pixel, so the cursor
            // must live until the image has been drawn.
            const QImage image(cursor.Pixels().data(), cursor.Width(), cursor.Height(), cursor.Width() * 4,
                               QImage::Format_RGBA8888);
            // A cursor of 32 by 32 grows to 128, and the offset of 16 centres it in its cell of
            // 160.
            painter.drawImage(QRect(i * 160 + 16, 16, cursor.Width() * 4, cursor.Height() * 4), image);
            // The hot spot, as a small ring.
            painter.setPen(QColor(255, 0, 160));
            // The extra 2 moves from the corner of the enlarged pixel to its middle. For a hot
            // spot at (3, 5) in the second cell, x is 160 + 16 + 12 + 2 = 190 and y is 16 + 20 + 2
            // = 38.
            painter.drawEllipse(
                QPoint(i * 160 + 16 + cursor.HotSpotX() * 4 + 2, 16 + cursor.HotSpotY() * 4 + 2), 5, 5);
        }
        // Painting has to end before the sheet is saved.
        painter.end();
        Save(sheet, "skin-cursors");
    }

    bool Failed() const noexcept { return m_failed; }
    int32_t Written() const noexcept { return m_written; }

private:
    QDir m_folder;
    bool m_failed = false;
    int32_t m_written = 0;
};

// A section-sized state sheet as the screens make them: the section's background with the
// transparent sheet of button faces laid over it at its offset.
CGraphicImage StateSheet(const char* background, int32_t width, int32_t height, const char* faces,
                         int32_t facesWidth, int32_t facesHeight, int32_t faceX, int32_t faceY)
{
    CGraphicImage sheet(width, height);
    // Gives the sheet defined contents before loading. The results of both loads are not checked
    // here; SkinImages loads the same names and reports those that fail.
    sheet.FillRect(0, 0, width, height, 0);
    sheet.Load(background);
    CGraphicAlphaImage overlay(facesWidth, facesHeight);
    overlay.Fill(0, 0);
    overlay.Load(faces);
    // The offset shifts the faces into the coordinates of the whole section, which is why the
    // control rectangles in RenderControls are given in section coordinates too.
    overlay.Draw(sheet, faceX, faceY, 0, 0, facesWidth, facesHeight);
    return sheet;
}

void Send(QWidget* control, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
{
    // Qt reports in the held buttons the state after the event: a press includes its own button, a
    // release no longer does, and a plain move has none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || button == Qt::NoButton
                                      ? Qt::MouseButtons()
                                      : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), QPointF(control->mapToGlobal(at)), button, held, Qt::NoModifier);
    // Delivered directly, not queued, so the control has handled the event when this returns and
    // the next Shoot shows its effect. That is also why the event can live on the stack.
    QCoreApplication::sendEvent(control, &event);
}

// Collects pictures of controls in the order they are shot. Each Shoot writes a picture at once
// and keeps a copy, and Overview, called last, lays the copies out on one page. The gallery is
// held by reference and must outlive this object.
class ControlShots
{
public:
    ControlShots(Gallery& gallery) : m_gallery(gallery) {}

    // The control's look now, enlarged three times, saved and kept for the overview.
    void Shoot(CGraphicalProducer* control, const QString& name, const QString& label)
    {
        CGraphicImage canvas(control->width(), control->height());
        // The control draws itself into the canvas, so the picture does not depend on what covers
        // the window on the screen.
        control->DrawInto(canvas, 0, 0);
        const QImage image = ToQImage(canvas, 3);
        m_gallery.Save(image, "control-" + name);
        m_shots.push_back({label, image});
    }

    // All shots on one page, each under its label, in rows that wrap at a fixed width.
    void Overview()
    {
        constexpr int32_t kPageWidth = 1400;
        constexpr int32_t kLabelHeight = 18;
        constexpr int32_t kGap = 16;
        struct Placed
        {
            QPoint at;
            const Shot* shot;
        };
        // The places are worked out first because the height of the page is known only once the
        // rows have wrapped. The pointers into m_shots hold because nothing is added to it
        // meanwhile.
        std::vector<Placed> placed;
        int32_t x = kGap;
        int32_t y = kGap;
        int32_t rowHeight = 0;
        for (const Shot& shot : m_shots)
        {
            // The minimum of 240 leaves room for the label above a narrow picture: the undo key is
            // only 16 * 3 = 48 wide.
            const int32_t cellWidth = std::max(shot.image.width(), 240);
            // The first test keeps a very wide picture from leaving an empty row before it. With
            // cells of 240 a row holds five: they start at 16, 272, 528, 784 and 1040, and a sixth
            // at 1296 would end at 1536, past 1400.
            if (x > kGap && x + cellWidth > kPageWidth)
            {
                x = kGap;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            placed.push_back({QPoint(x, y), &shot});
            x += cellWidth + kGap;
            // The tallest cell sets how far the next row moves down.
            rowHeight = std::max(rowHeight, kLabelHeight + shot.image.height());
        }
        QImage page(kPageWidth, y + rowHeight + kGap, QImage::Format_RGB32);
        page.fill(QColor(250, 250, 250));
        QPainter painter(&page);
        painter.setPen(Qt::black);
        for (const Placed& p : placed)
        {
            // The label box is 4 pixels shorter than its strip, which keeps a gap between text and
            // picture.
            painter.drawText(QRect(p.at.x(), p.at.y(), 400, kLabelHeight - 4),
                             Qt::AlignLeft | Qt::AlignBottom, p.shot->label);
            painter.drawImage(p.at.x(), p.at.y() + kLabelHeight, p.shot->image);
        }
        painter.end();
        m_gallery.Save(page, "controls-overview");
    }

private:
    struct Shot
    {
        QString label;
        QImage image;
    };
    Gallery& m_gallery;
    std::vector<Shot> m_shots;
};

void RenderControls(Gallery& gallery)
{
    // Parent of all the controls below. Qt deletes children with their parent, so they are created
    // with new and never deleted here.
    QWidget window;
    window.resize(800, 520);
    ControlShots shots(gallery);

    // The control bar's Play key and the song screen's controls, on sheets made as the sections make them.
    const CGraphicImage barNormal =
        StateSheet("ControlBarBackground", 780, 39, "ControlBarButtons", 764, 23, 8, 8);
    const CGraphicImage barOver =
        StateSheet("ControlBarBackground", 780, 39, "ControlBarButtonsOver", 764, 23, 8, 8);
    const CGraphicImage barPressed =
        StateSheet("ControlBarBackground", 780, 39, "ControlBarButtonsPressed", 764, 23, 8, 8);
    const CGraphicImage barDisabled =
        StateSheet("ControlBarBackground", 780, 39, "ControlBarButtonsDisabled", 764, 23, 8, 8);
    const CGraphicImage songNormal =
        StateSheet("SongScreenBackground", 780, 499, "SongScreenButtons", 772, 479, 8, 7);
    const CGraphicImage songAlt =
        StateSheet("SongScreenBackground", 780, 499, "SongScreenButtonsAlt", 772, 479, 8, 7);
    const CGraphicImage songPressed =
        StateSheet("SongScreenBackground", 780, 499, "SongScreenButtonsPressed", 772, 472, 8, 7);
    const CGraphicImage songPressedAlt =
        StateSheet("SongScreenBackground", 780, 499, "SongScreenButtonsPressedAlt", 772, 472, 8, 7);

    // The same rectangle serves as the place in the window and, by its corner, as the place on the
    // state sheets from which the face is taken.
    const QRect play(8, 8, 64, 23);
    auto* button = new CGraphicButton(&window, 1001, play, barNormal, play.topLeft(), barOver, play.topLeft(),
                                      barPressed, play.topLeft());
    // The control bar's Undo key: Undo and Redo are the keys that are ever disabled.
    const QRect undo(328, 8, 16, 23);
    // Only the place in the window moves down by 40; the corners passed for the sheets stay at the
    // key's real position, or the wrong artwork would be cut out.
    auto* undoButton = new CGraphicButton(&window, 1009, undo.translated(0, 40), barNormal, undo.topLeft(),
                                          barOver, undo.topLeft(), barPressed, undo.topLeft());
    undoButton->SetDisabledLook(barDisabled, undo.topLeft());
    // The Loop toggle of the song arranger: the Alt sheets show its lamp off.
    const QRect loop(8, 125, 42, 12);
    // The looks run unchecked, unchecked pressed, checked pressed, checked, so the two Alt sheets
    // come first.
    auto* checkbox =
        new CGraphicCheckbox(&window, 2002, loop, songAlt, loop.topLeft(), songPressedAlt, loop.topLeft(),
                             songPressed, loop.topLeft(), songNormal, loop.topLeft());
    // The pattern editor's bars and pattern chooser, at their places on the song screen.
    auto* hscroll = new CGraphicHScroll(&window, 3020, 328, 448, 300, songNormal, QPoint(328, 448));
    auto* vscroll = new CGraphicVScroll(&window, 3021, 757, 176, 270, songNormal, QPoint(757, 176));
    const QRect chooser(692, 150, 80, 15);
    // The number and text options share one rectangle. Their overlap in the window does no harm,
    // since each is drawn on its own and gets its events directly.
    auto* number = new CGraphicNumberOption(&window, 3010, chooser, 1, 16, songNormal, chooser.topLeft());
    auto* text = new CGraphicTextOption(&window, 3011, chooser, songNormal, chooser.topLeft());
    // A control shown under the resting pointer shows its over look at once; keep the pointer away.
    window.move(200, 200);
    QCursor::setPos(5, 5);
    window.show();

    // Points are relative to the control, not the window; this one lies well inside the 64 by 23
    // button.
    const QPoint onButton(30, 10);
    shots.Shoot(button, "button-normal", "button, normal");
    // The shots follow the order of a real click, each event building on the state the one before
    // it left.
    Send(button, QEvent::MouseMove, onButton);
    shots.Shoot(button, "button-over", "button, mouse over");
    Send(button, QEvent::MouseButtonPress, onButton, Qt::LeftButton);
    shots.Shoot(button, "button-pressed", "button, pressed");
    Send(button, QEvent::MouseButtonRelease, onButton, Qt::LeftButton);
    button->CancelMode();

    shots.Shoot(undoButton, "button-undo-normal", "undo key, normal");
    undoButton->setEnabled(false);
    shots.Shoot(undoButton, "button-undo-disabled", "undo key, disabled");

    const QPoint onBox(20, 6);
    shots.Shoot(checkbox, "checkbox-unchecked", "checkbox, unchecked");
    Send(checkbox, QEvent::MouseButtonPress, onBox, Qt::LeftButton);
    shots.Shoot(checkbox, "checkbox-unchecked-pressed", "checkbox, unchecked, pressed");
    // The release completes the click and checks the box, so the next press shows the pressed look
    // of the checked state.
    Send(checkbox, QEvent::MouseButtonRelease, onBox, Qt::LeftButton);
    shots.Shoot(checkbox, "checkbox-checked", "checkbox, checked");
    Send(checkbox, QEvent::MouseButtonPress, onBox, Qt::LeftButton);
    shots.Shoot(checkbox, "checkbox-checked-pressed", "checkbox, checked, pressed");
    // Ends the second press without a release, which would have completed another click.
    checkbox->CancelMode();

    // The casts give both list elements one common type, which the loop needs to deduce the list.
    for (CGraphicScrollbar* bar :
         {static_cast<CGraphicScrollbar*>(hscroll), static_cast<CGraphicScrollbar*>(vscroll)})
    {
        const bool vertical = bar == vscroll;
        const QString kind = vertical ? "vscroll" : "hscroll";
        const int32_t length = vertical ? bar->height() : bar->width();
        // Turns a distance along the bar into a point, 7 pixels in across its thickness: along(5)
        // is (7, 5) on the vertical bar and (5, 7) on the horizontal one.
        const auto along = [&](int32_t a) { return vertical ? QPoint(7, a) : QPoint(a, 7); };
        bar->SetRange(0, 100, 10);
        for (int32_t position : {0, 50, 100})
        {
            bar->SetPos(position);
            shots.Shoot(bar, QString("%1-position-%2").arg(kind).arg(position),
                        QString("%1, position %2 of 0 to 100").arg(kind).arg(position));
        }
        bar->SetPos(50);
        Send(bar, QEvent::MouseMove, along(5));
        shots.Shoot(bar, kind + "-back-over", kind + ", back arrow under the mouse");
        Send(bar, QEvent::MouseButtonPress, along(5), Qt::LeftButton);
        shots.Shoot(bar, kind + "-back-pressed", kind + ", back arrow pressed");
        bar->CancelMode();
        // Starts the forward pictures from the same position as the back ones, whatever the press
        // on the back arrow did.
        bar->SetPos(50);
        // Five pixels before the far end, on the forward arrow: 265 on the vertical bar of 270,
        // 295 on the horizontal bar of 300.
        Send(bar, QEvent::MouseMove, along(length - 5));
        shots.Shoot(bar, kind + "-forward-over", kind + ", forward arrow under the mouse");
        Send(bar, QEvent::MouseButtonPress, along(length - 5), Qt::LeftButton);
        shots.Shoot(bar, kind + "-forward-pressed", kind + ", forward arrow pressed");
        bar->CancelMode();
        // Comes last for each bar because it leaves the range empty; the stretched shot below has
        // to set the range again.
        bar->SetRange(0, 0, 10);
        shots.Shoot(bar, kind + "-empty-range", kind + ", empty range");
    }
    hscroll->SetRange(0, 100, 10);
    hscroll->SetPos(100);
    // The new length is 420 against the 300 it was made with, hence the 120 in the label.
    hscroll->SetLength(420, 200);
    shots.Shoot(hscroll, "hscroll-stretched", "hscroll, stretched by 120 from 200");

    number->SetValue(7, false);
    shots.Shoot(number, "number-option", "number option 1 to 16, at 7");
    Send(number, QEvent::MouseMove, QPoint(5, 7));
    shots.Shoot(number, "number-option-left-over", "number option, left arrow under the mouse");
    // Passes over the middle first, as a real pointer would, so that it leaves the left arrow
    // before it reaches the right one.
    Send(number, QEvent::MouseMove, QPoint(40, 7));
    Send(number, QEvent::MouseMove, QPoint(75, 7));
    // The press itself steps the value from 7 to 8, before any release, so the picture shows 8.
    Send(number, QEvent::MouseButtonPress, QPoint(75, 7), Qt::LeftButton);
    shots.Shoot(number, "number-option-right-pressed", "number option, right arrow pressed (8)");
    number->CancelMode();

    // Has to be shot before the first AddString, while the list is still empty.
    shots.Shoot(text, "text-option-empty", "text option with no texts");
    text->AddString("Kick");
    text->AddString("Snare");
    // Texts count from 0, so 1 selects "Snare".
    text->SetValue(1, false);
    shots.Shoot(text, "text-option", "text option, second of two texts");

    // Must follow the last Shoot, since a later shot would be missing from the page.
    shots.Overview();
}
} // namespace

// The pattern grid's hit marks as two rows of the grid show them, plain and accented: velocities
// from the softest to the loudest, a hit early and one late, then the flam, ratchet and chance
// badges alone and together.
void RenderHitMarks(Gallery& gallery)
{
    constexpr int32_t kPitch = 36;
    constexpr int32_t kRowPitch = 17;
    CGraphicImage background(780, 499);
    background.Load("SongScreenBackground");
    // A row's bar is the artwork under the grid with white blended over it, as the editor draws it.
    const GraphicColour artwork = background.GetPixel(324 + 40, 145 + 40);
    CGraphicAlphaImage normal(CHitMarkPainter::kSize, CHitMarkPainter::kSize);
    CGraphicAlphaImage accent(CHitMarkPainter::kSize, CHitMarkPainter::kSize);
    normal.Fill(0, 0);
    accent.Fill(0, 0);
    normal.Load("PatternNormalHit");
    accent.Load("PatternAccentHit");
    const CHitMarkPainter painter(normal, accent);

    struct Face
    {
        // The defaults describe a hit with no expression, so an entry in the list names only the
        // values up to the last one it changes: {100, 0, 3} is a ratchet of 3 with no flam and
        // full chance. The list relies on this order of fields.
        int32_t velocity = HitExpression::kDefaultVelocity;
        int32_t offset = 0;
        int32_t ratchet = 1;
        int32_t flamMs = 0;
        int32_t chance = HitExpression::kMaxChance;
    };
    const Face faces[] = {{1},
                          {20},
                          {50},
                          {80},
                          {100},
                          {114},
                          {127},
                          {100, -48},
                          {100, 48},
                          {100, 0, 1, 20},
                          {100, 0, 3},
                          {100, 0, 1, 0, 60},
                          {60, 0, 4, 20, 60}};
    const auto count = static_cast<int32_t>(std::size(faces));
    // With 13 faces this makes 480 by 36: 13 steps of 36 plus 12, and two rows of 17 plus 2.
    CGraphicImage canvas(kPitch * count + 12, 2 * kRowPitch + 2);
    canvas.FillRect(0, 0, canvas.Width(), canvas.Height(), artwork);
    for (int32_t row = 0; row < 2; ++row)
    {
        // The rows start at 1 and 18. A bar is 15 high, which leaves 2 pixels of artwork showing
        // between the rows.
        const int32_t top = 1 + row * kRowPitch;
        canvas.BlendRect(0, top, canvas.Width(), 15, 0xFFFFFF, 153);
        for (int32_t k = 0; k < count; ++k)
        {
            const int32_t gridX = 18 + k * kPitch;
            // The step line starts 1 pixel above the bar and spans the full row pitch, so the
            // lines of the two rows meet without a gap: 0 to 16, then 17 to 33.
            canvas.BlendRect(gridX, top - 1, 1, kRowPitch, 0x000000, 128);
            HitExpression e;
            e.velocity = faces[k].velocity;
            e.offset = faces[k].offset;
            e.ratchet = faces[k].ratchet;
            e.flamMs = faces[k].flamMs;
            e.chance = faces[k].chance;
            // A beat of 24 pixels, as a quarter beat spans on the grid.
            const int32_t soundX = CHitMarkPainter::SoundX(gridX, 24, e.offset);
            // Gets both the grid step and the place where the hit sounds, which lie apart for the
            // early and late faces. The second row draws the accented marks.
            painter.Draw(canvas, gridX, soundX, top + 1, row == 1, e);
        }
    }
    gallery.Save(ToQImage(canvas, 4), "hit-marks");
}

int main(int argc, char** argv)
{
    // Qt needs the application object before any widget is made, so this comes first.
    QApplication application(argc, argv);
    // The default folder is relative to the directory the program is started from.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("docs/images/gallery");
    // Makes missing parent folders too, and succeeds if the folder is already there.
    if (!QDir().mkpath(folder))
    {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    Gallery gallery(folder);
    gallery.SkinImages();
    gallery.Cursors();
    RenderControls(gallery);
    RenderHitMarks(gallery);
    std::printf("%d pictures written to %s\n", gallery.Written(), qPrintable(folder));
    // A single failure makes the exit code 1, even though the other pictures have been written.
    return gallery.Failed() ? 1 : 0;
}

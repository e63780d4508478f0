#include "screens/CSoundsHandler.h"

#include "platform/TextCase.h"
#include "screens/CBrixPulseView.h"
#include "screens/CFolderOptionsDlg.h"
#include "screens/CScreenSelection.h"
#include "song/CSong.h"
#include "sound/CSampleBuffer.h"
#include "sound/CSound.h"
#include "sound/CSoundLibrary.h"
#include "toolkit/CGraphicFont.h"
#include "toolkit/CGraphicVScroll.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{
constexpr int32_t kScreenWidth = 780;
constexpr int32_t kScreenHeight = 491;
constexpr int32_t kSheetX = 8;
constexpr int32_t kSheetY = 20;
constexpr int32_t kSheetWidth = 770;
constexpr int32_t kSheetHeight = 458;
constexpr int32_t kClipWidth = 134;
constexpr int32_t kFillWidth = 136;
constexpr int32_t kRowsPerPage = 24;
constexpr int32_t kMarkSize = 9;
constexpr int32_t kIndent = 13;
constexpr GraphicColour kWhite = 0xFFFFFF;
constexpr GraphicColour kBlack = 0x000000;
constexpr GraphicColour kGrey = 0x808080;
constexpr int32_t kOpaque = 256;
constexpr int32_t kRowOpacity = 153;
constexpr int32_t kMarkedOpacity = 51;

// What the list shows for a file: its name without the sample extension.
std::string ListedName(const std::string& fileName)
{
    for (const char* ending : {".wav", ".ogg", ".flac", ".aif", ".aiff"})
    {
        if (EndsWithIgnoringCase(fileName, ending))
            return fileName.substr(0, fileName.size() - std::strlen(ending));
    }
    return fileName;
}

// Where a row's name starts in the list and what it says.
int32_t NameLeft(const CSoundLibrary::Row& row)
{
    return row.kind == CSoundLibrary::Row::Kind::Folder ? kIndent * row.depth + 17 : 4;
}

std::string RowName(const CSoundLibrary::Row& row)
{
    return row.kind == CSoundLibrary::Row::Kind::File ? ListedName(row.name) : row.name;
}

// The room a row's name has, up to two pixels short of the list's edge.
int32_t NameRoom(const CSoundLibrary::Row& row)
{
    return kClipWidth - 2 - NameLeft(row);
}
} // namespace

CSoundsHandler::CSoundsHandler() = default;

CSoundsHandler::~CSoundsHandler() = default;

void CSoundsHandler::Create(CBrixPulseView* view, int32_t x, int32_t y)
{
    CSectionHandler::Create(view, x, y);
    // The sounds screen's picture over white; this section shows its left part.
    m_background = CutBackground("DrumScreenBackground", kScreenWidth, kScreenHeight, 0, 0);

    const CGraphicImage normal =
        BlendOver(*m_background, "DrumScreenButtons", kSheetX, kSheetY, kSheetWidth, kSheetHeight);
    const CGraphicImage over =
        BlendOver(*m_background, "DrumScreenButtonsOver", kSheetX, kSheetY, kSheetWidth, kSheetHeight);
    const CGraphicImage pressed =
        BlendOver(*m_background, "DrumScreenButtonsPressed", kSheetX, kSheetY, kSheetWidth, kSheetHeight);
    m_plus = LoadAlphaImage("SoundsPlus", kMarkSize, kMarkSize);
    m_minus = LoadAlphaImage("SoundsMinus", kMarkSize, kMarkSize);
    m_font = std::make_unique<CGraphicFont>("Verdana", 11);

    AddButton(kRefresh, 8, 441, 60, 12, normal, over, pressed);
    AddButton(kOptions, 72, 441, 59, 12, normal, over, pressed);
    AddButton(kOpen, 25, 457, 43, 12, normal, over, pressed);
    // Under Options, left of the way back to the song.
    AddButton(kAudioOutput, 72, 457, 39, 12, normal, over, pressed);
    AddButton(kBack, 115, 466, 50, 12, normal, over, pressed);
    m_vScroll = AddVScroll(kVScroll, 144, kListY, kListHeight, *m_background);
    m_vScroll->SetWheelLines(kWheelRows);
    UpdateScrollRanges();
}

void CSoundsHandler::SetSeams(MessageSink message, FolderOpener opener, OptionsRunner options)
{
    m_message = std::move(message);
    m_openFolder = std::move(opener);
    m_runOptions = std::move(options);
}

CSoundLibrary* CSoundsHandler::Library() const
{
    return GetView() != nullptr ? GetSong().GetLibrary() : nullptr;
}

int32_t CSoundsHandler::GetFirstVisibleRow() const
{
    return m_vScroll != nullptr ? m_vScroll->GetPos() : 0;
}

void CSoundsHandler::UpdateScrollRanges()
{
    if (m_vScroll == nullptr)
        return;
    const int32_t eh = GetExtraHeight();
    m_vScroll->SetLength(kListHeight + eh, GetStretchRow() - kListY);
    CSoundLibrary* library = Library();
    const int32_t rows = library != nullptr ? library->GetRowCount() : 0;
    m_vScroll->SetRange(0, rows - eh / kRowPitch - kRowsPerPage, eh / kRowPitch + kRowsPerPage);
}

void CSoundsHandler::Paint(CGraphicImage& canvas)
{
    PaintBackground(canvas, *m_background);
    CSoundLibrary* library = Library();
    if (library == nullptr)
        return;
    const std::vector<CSoundLibrary::Row>& rows = library->GetRows();
    const int32_t count = static_cast<int32_t>(rows.size());
    const int32_t first = GetFirstVisibleRow();
    const int32_t visible = (kListHeight + GetExtraHeight()) / kRowPitch + 1;
    {
        CGraphicImage::ScopedOrigin origin(canvas, kListX, kListY);
        CGraphicImage::ScopedClip clip(canvas, 0, 0, kClipWidth, kListHeight + GetExtraHeight());
        for (int32_t i = 0; i < visible && first + i < count; ++i)
        {
            if (first + i < 0)
                continue;
            const CSoundLibrary::Row& row = rows[static_cast<size_t>(first + i)];
            const int32_t y = kRowPitch * i;
            const bool hovered = i == m_hoveredRow && m_hover;
            const bool pressed = hovered && m_pressed;
            if (row.kind == CSoundLibrary::Row::Kind::Folder)
            {
                if (pressed)
                    canvas.FillRect(0, y, kFillWidth, kRowHeight, kGrey);
                else
                    canvas.BlendRect(0, y, kFillWidth, kRowHeight, kBlack, hovered ? kOpaque : kRowOpacity);
                const int32_t indent = kIndent * row.depth;
                m_font->DrawTextWithin(canvas, NameLeft(row), y + 1, NameRoom(row), RowName(row), kWhite);
                const CGraphicAlphaImage& mark = row.expanded ? *m_minus : *m_plus;
                mark.Draw(canvas, indent + 4, y + 3, 0, 0, kMarkSize, kMarkSize);
                continue;
            }
            const bool noSound = row.kind == CSoundLibrary::Row::Kind::NoSound;
            const bool current = noSound ? m_currentFolder.empty() && m_currentFileName.empty()
                                         : row.folder == m_currentFolder && row.name == m_currentFileName;
            if (pressed || current)
                canvas.BlendRect(0, y, kFillWidth, kRowHeight, kBlack, kMarkedOpacity);
            else
                canvas.BlendRect(0, y, kFillWidth, kRowHeight, kWhite, hovered ? kOpaque : kRowOpacity);
            m_font->DrawTextWithin(canvas, NameLeft(row), y + 1, NameRoom(row), RowName(row), kBlack);
        }
    }
    if (count != m_rowsDrawn)
    {
        m_rowsDrawn = count;
        UpdateScrollRanges();
    }
}

void CSoundsHandler::OnMouseWheel(int32_t x, int32_t y, int32_t notches, bool across)
{
    if (across || m_pressed)
        return;
    m_vScroll->Wheel(-notches);
    OnMouseMove(x, y);
}

void CSoundsHandler::OnVScroll(int32_t id, int32_t position)
{
    (void)position;
    if (id == kVScroll)
        InvalidateList();
}

void CSoundsHandler::InvalidateList() const
{
    Invalidate(kListX, kListY, kFillWidth, kListHeight + 2 + GetExtraHeight());
}

void CSoundsHandler::InvalidateRow(int32_t row) const
{
    if (row >= 0)
        Invalidate(kListX, kListY + kRowPitch * row, kFillWidth, kRowHeight);
}

int32_t CSoundsHandler::RowAt(int32_t x, int32_t y) const
{
    if (x < kListX || x > kListX + kClipWidth - 1 || y < kListY)
        return -1;
    if ((y - kListY) % kRowPitch >= kRowHeight)
        return -1;
    const int32_t row = (y - kListY) / kRowPitch;
    // Rows past the bottom of the list are under the buttons, not in the list.
    if (kRowPitch * row >= kListHeight + GetExtraHeight())
        return -1;
    if (GetFirstVisibleRow() + row >= m_rowsDrawn)
        return -1;
    return row;
}

std::string CSoundsHandler::GetTipAt(int32_t x, int32_t y) const
{
    const int32_t row = RowAt(x, y);
    // The library scans lazily, so reading its rows is not a const act.
    CSoundLibrary* library = Library();
    if (row < 0 || library == nullptr)
        return {};
    const std::vector<CSoundLibrary::Row>& rows = library->GetRows();
    const int32_t index = GetFirstVisibleRow() + row;
    if (index < 0 || index >= static_cast<int32_t>(rows.size()))
        return {};
    const std::string name = RowName(rows[static_cast<size_t>(index)]);
    return m_font->Elide(name, NameRoom(rows[static_cast<size_t>(index)])) == name ? std::string() : name;
}

std::string CSoundsHandler::GetControlTip(int32_t id) const
{
    return id == kAudioOutput ? kAudioOutputTip : std::string();
}

void CSoundsHandler::OnMouseMove(int32_t x, int32_t y)
{
    const int32_t row = RowAt(x, y);
    if (m_pressed)
    {
        const bool over = row >= 0 && row == m_hoveredRow;
        if (over != m_hover)
        {
            m_hover = over;
            InvalidateRow(m_hoveredRow);
        }
        return;
    }
    if (row == m_hoveredRow)
        return;
    InvalidateRow(m_hoveredRow);
    m_hoveredRow = row;
    m_hover = row >= 0;
    InvalidateRow(m_hoveredRow);
}

void CSoundsHandler::OnMouseLeave()
{
    OnMouseMove(-1, -1);
}

void CSoundsHandler::OnLButtonDown(int32_t x, int32_t y)
{
    (void)x, (void)y;
    if (m_hoveredRow < 0 || !m_hover)
        return;
    m_pressed = true;
    m_doubleClick = IsDoubleClick();
    // Held so that a release outside the section still ends the press.
    CaptureMouse();
    InvalidateRow(m_hoveredRow);
}

void CSoundsHandler::OnLButtonUp(int32_t x, int32_t y)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    ReleaseMouse();
    InvalidateRow(m_hoveredRow);
    if (m_hover && m_hoveredRow >= 0)
        ChooseRow(GetFirstVisibleRow() + m_hoveredRow);
    // After a double-click has gone back to the song screen the mouse is no longer over this
    // list, and a row left hovered would still look so when the screen comes back.
    if (IsHidden())
        OnMouseMove(-1, -1);
    else
        OnMouseMove(x, y);
}

void CSoundsHandler::OnRButtonDown(int32_t x, int32_t y)
{
    CSoundLibrary* library = Library();
    const CScreenSelection::IPreview* audio = Preview();
    const int32_t row = RowAt(x, y);
    if (library == nullptr || audio == nullptr || row < 0 || m_pressed)
        return;
    const int32_t index = GetFirstVisibleRow() + row;
    if (index >= library->GetRowCount())
        return;
    const CSoundLibrary::Row item = library->GetRows()[static_cast<size_t>(index)];
    if (item.kind != CSoundLibrary::Row::Kind::File)
        return;
    const bool again = item.folder == m_auditionFolder && item.name == m_auditionFileName;
    // A file that has played to its end plays again; one still sounding is stopped.
    if (again && audio->IsPreviewPlaying())
    {
        StopAudition();
        return;
    }
    CSampleBuffer sample;
    try
    {
        sample = CSound::ReadSample(library, item.name, item.folder);
    }
    catch (const std::exception& error)
    {
        Tell(kLoadErrorCaption, error.what());
        return;
    }
    StopAudition();
    audio->PlayPreview(std::move(sample));
    m_auditionFolder = item.folder;
    m_auditionFileName = item.name;
}

void CSoundsHandler::StopAudition()
{
    if (m_auditionFileName.empty())
        return;
    if (const CScreenSelection::IPreview* audio = Preview())
        audio->StopPreview();
    m_auditionFolder.clear();
    m_auditionFileName.clear();
}

bool CSoundsHandler::OnKeyDown(int key)
{
    switch (key)
    {
    case Qt::Key_Up:
        MoveHighlight(-1);
        return true;
    case Qt::Key_Down:
        MoveHighlight(1);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_pressed || m_hoveredRow < 0 || !m_hover)
            return false;
        m_doubleClick = false;
        ChooseRow(GetFirstVisibleRow() + m_hoveredRow);
        return true;
    default:
        return false;
    }
}

void CSoundsHandler::MoveHighlight(int32_t step)
{
    CSoundLibrary* library = Library();
    if (library == nullptr || m_pressed || library->GetRowCount() == 0)
        return;
    const int32_t count = library->GetRowCount();
    const int32_t first = GetFirstVisibleRow();
    // The first key only lights the top row in sight; the following ones move from there.
    const int32_t at =
        std::clamp(m_hoveredRow >= 0 && m_hover ? first + m_hoveredRow + step : first, 0, count - 1);
    // Rows in sight, the last one whole although its gap falls below the list.
    const int32_t shown = (kListHeight + GetExtraHeight() + kRowPitch - kRowHeight) / kRowPitch;
    int32_t top = first;
    if (at < first)
        top = at;
    else if (at >= first + shown)
        top = at - shown + 1;
    if (top != first)
    {
        m_vScroll->SetPos(top);
        InvalidateList();
    }
    InvalidateRow(m_hoveredRow);
    m_hoveredRow = at - top;
    m_hover = true;
    InvalidateRow(m_hoveredRow);
}

void CSoundsHandler::CancelCapture()
{
    if (!HasCapture())
        return;
    ReleaseMouse();
    m_pressed = false;
    m_hover = false;
    InvalidateRow(m_hoveredRow);
}

void CSoundsHandler::ChooseRow(int32_t index)
{
    CSoundLibrary* library = Library();
    if (library == nullptr || index < 0 || index >= library->GetRowCount())
        return;
    const CSoundLibrary::Choice choice = library->ClickRow(index);
    if (choice.IsFolder())
    {
        InvalidateList();
        UpdateScrollRanges();
        return;
    }
    if (GetSelectedDrum() == nullptr || !IsSelectedDrumInSong())
        return;
    // Named as the drum was before, which is how the user knew it.
    const std::string drum = DrumLabelOf(*GetSelectedDrum());
    try
    {
        // A new sample starts with stretch and tuning at rest; the old ones were made for a
        // sound of another length and pitch.
        GetSelectedDrum()->Load(choice.fileName, choice.folder, true);
    }
    catch (const std::exception& error)
    {
        Tell(kLoadErrorCaption, error.what());
        return;
    }
    const std::string sample = GetSelectedDrum()->GetDisplayName();
    SetModified(sample.empty() ? "No sound for " + drum : "Sample " + sample + " for " + drum);
    m_currentFolder = GetSelectedDrum()->GetFolder();
    m_currentFileName = GetSelectedDrum()->GetFileName();
    InvalidateList();
    ShowDrumSettings();
    if (m_doubleClick)
        OnCommand(kBack);
}

void CSoundsHandler::OnCommand(int32_t id)
{
    switch (id)
    {
    case kRefresh:
        if (CSoundLibrary* library = Library())
            library->MarkForRescan();
        UpdateScrollRanges();
        InvalidateList();
        break;
    case kOptions:
        if (m_runOptions)
            m_runOptions();
        else
            CFolderOptionsDlg::Run(*this);
        OnCommand(kRefresh);
        break;
    case kAudioOutput:
        if (m_runAudioOutput)
            m_runAudioOutput();
        break;
    case kBack:
        GetView()->ShowSongScreen();
        Selection().RowsChanged(this);
        break;
    case kOpen:
        OpenDefaultFolder();
        break;
    default:
        break;
    }
}

void CSoundsHandler::OpenDefaultFolder()
{
    CSoundLibrary* library = Library();
    if (library == nullptr)
        return;
    const QString path = QString::fromStdString(library->GetDefaultFolder());
    // A desktop handed a missing folder reports nothing back, so the folder is checked here where
    // the message can name it.
    bool opened = QFileInfo(path).isDir();
    if (opened)
    {
        const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        opened = m_openFolder ? m_openFolder(url) : QDesktopServices::openUrl(url);
    }
    if (!opened)
    {
        std::string text = kOpenErrorText;
        text.replace(text.find("%s"), 2, library->GetDefaultFolder());
        Tell(kOpenErrorCaption, text);
    }
}

void CSoundsHandler::Tell(const std::string& caption, const std::string& text) const
{
    if (m_message)
        m_message(caption, text);
    else
        QMessageBox::warning(GetView()->window(), QString::fromStdString(caption),
                             QString::fromStdString(text));
}

void CSoundsHandler::OnSongChanged()
{
    // The new song may carry embedded sounds of its own; the tree is rebuilt before the first
    // drum's folders are opened, as a rebuild closes every folder.
    if (CSoundLibrary* library = Library())
        library->MarkForRescan();
    m_hoveredRow = -1;
    m_hover = false;
    m_pressed = false;
    StopAudition();
    if (m_vScroll != nullptr)
        m_vScroll->SetPos(0);
    // The old song's drums are gone; a new drum may even sit at a freed one's address, so the
    // pointer must be replaced here rather than checked later.
    const CSong& song = GetSong();
    SelectDrum(song.GetSoundCount() > 0 ? song.GetSound(0) : nullptr);
    // Only when this screen is up does it now show the first drum; otherwise F6 has nothing to
    // go back to until a drum is chosen again.
    m_shown = GetSelectedDrum() != nullptr && !IsHidden();
    UpdateScrollRanges();
    InvalidateList();
}

void CSoundsHandler::OnResized(int32_t oldExtraWidth, int32_t oldExtraHeight)
{
    (void)oldExtraWidth, (void)oldExtraHeight;
    UpdateScrollRanges();
}

void CSoundsHandler::SelectDrum(CSound* drum)
{
    Selection().SetDrum(drum);
}

void CSoundsHandler::OnDrumChanged(CSound* drum)
{
    // Told before the audio settings, which show the drum's values next.
    m_shown = drum != nullptr;
    MarkSelectedSample();
}

void CSoundsHandler::OnDrumSampleChanged()
{
    ShowSelectedSample();
}

CSound* CSoundsHandler::GetSelectedDrum() const
{
    return GetView() != nullptr ? Selection().GetDrum() : nullptr;
}

void CSoundsHandler::ShowSelectedSample()
{
    // A drum deleted since it was selected must not be read.
    if (IsSelectedDrumInSong())
        MarkSelectedSample();
}

void CSoundsHandler::MarkSelectedSample()
{
    m_currentFolder = GetSelectedDrum() != nullptr ? GetSelectedDrum()->GetFolder() : std::string();
    m_currentFileName = GetSelectedDrum() != nullptr ? GetSelectedDrum()->GetFileName() : std::string();
    CSoundLibrary* library = Library();
    if (library != nullptr && !m_currentFileName.empty())
    {
        library->ExpandTo(m_currentFolder);
        UpdateScrollRanges();
    }
    InvalidateList();
}

void CSoundsHandler::ShowDrumSettings()
{
    // The drum stays; the others show it again.
    Selection().SetDrum(GetSelectedDrum(), this);
}

const CScreenSelection::IPreview* CSoundsHandler::Preview() const
{
    return GetView() != nullptr ? Selection().GetPreview() : nullptr;
}

bool CSoundsHandler::IsSelectedDrumInSong() const
{
    if (GetSelectedDrum() == nullptr)
        return false;
    const auto& sounds = GetSong().GetSounds();
    return std::any_of(sounds.begin(), sounds.end(),
                       [this](const auto& sound) { return sound.get() == GetSelectedDrum(); });
}

CSound* CSoundsHandler::GetDrumToReturnTo() const
{
    return m_shown && IsSelectedDrumInSong() ? GetSelectedDrum() : nullptr;
}

void CSoundsHandler::OnSongEdited(const CSongHistory::Change& change)
{
    // A drum the step changed is the one to show; a changed drum is a new object, so the one
    // selected before may be gone.
    const CSong& song = GetSong();
    m_hoveredRow = -1;
    m_pressed = false;
    if (change.drum >= 0 && change.drum < song.GetSoundCount())
    {
        SelectDrum(song.GetSound(change.drum));
    }
    else if (!IsSelectedDrumInSong())
    {
        SelectDrum(song.GetSoundCount() > 0 ? song.GetSound(0) : nullptr);
        m_shown = GetSelectedDrum() != nullptr && !IsHidden();
    }
    else
    {
        MarkSelectedSample();
        ShowDrumSettings();
    }
    UpdateScrollRanges();
    InvalidateList();
}

/*
 * Checks how the view opens its help page, from the path it is given to the browser call or the
 * message that replaces it. Each test sets up a path, asks for help, and then reads what the
 * recorders caught: a page that exists goes out as a local file URL, while a missing page or a
 * failing browser ends in one message naming the path.
 */
#include "ViewFixture.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace
{
// The view with the browser and the message box replaced by recorders, so no test starts a
// browser or waits for a click.
class HelpTest : public ViewFixture
{
protected:
    HelpTest()
    {
        CBrixPulseView& view = MakeView();
        view.Layout(780, 538);
        view.SetHelpSeams(
            [this](const QUrl& url)
            {
                // The URL is recorded before the result is returned, so a failed start still
                // counts as an attempt.
                m_opened.push_back(url);
                return m_browserWorks;
            },
            [this](const QString& caption, const QString& text)
            {
                m_captions.push_back(caption);
                m_texts.push_back(text);
            });
    }

    // A help page as the build places it: <data folder>/help/index.html.
    QString MakePage()
    {
        // Opening a file for writing does not create its folders, so they are made first.
        QDir(m_folder.path()).mkpath(QStringLiteral("data/help"));
        const QString path = m_folder.filePath(QStringLiteral("data/help/index.html"));
        QFile page(path);
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros cannot be used in a
        // function that returns a value. The file is closed, and so fully written, when page goes
        // out of scope.
        EXPECT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<!DOCTYPE html><title>Help</title>");
        return path;
    }

    // Read at each browser call, so a test can clear it after the constructor has installed the
    // recorder.
    bool m_browserWorks = true;
    std::vector<QUrl> m_opened;
    // Filled together with m_texts, so the same index in both is one message.
    std::vector<QString> m_captions;
    std::vector<QString> m_texts;
};

TEST_F(HelpTest, OpensThePageTheApplicationNamesAsAFileUrl)
{
    const QString page = MakePage();
    m_view->SetHelpFile(page);

    m_view->ShowHelp();

    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_opened[0].isLocalFile());
    EXPECT_EQ(m_opened[0].toLocalFile(), page);
    EXPECT_TRUE(m_texts.empty());
}

TEST_F(HelpTest, TheHelpButtonOfTheControlBarOpensThePage)
{
    const QString page = MakePage();
    m_view->SetHelpFile(page);

    // Goes in through the control bar's command instead of ShowHelp, to prove the button reaches
    // the same browser call.
    m_view->GetSection(CBrixPulseView::kControlBar).OnCommand(CControlHandler::kHelp);

    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(m_opened[0].toLocalFile(), page);
}

TEST_F(HelpTest, AMissingPageIsReportedWithItsPathAndNoBrowserStarts)
{
    const QString missing = m_folder.filePath(QStringLiteral("nowhere/help/index.html"));
    m_view->SetHelpFile(missing);

    m_view->ShowHelp();

    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(m_texts.size(), 1u);
    EXPECT_EQ(m_captions[0], QStringLiteral("Help not found"));
    EXPECT_TRUE(m_texts[0].contains(QDir::toNativeSeparators(missing))) << m_texts[0].toStdString();
}

TEST_F(HelpTest, AFolderWhereThePageShouldBeCountsAsMissing)
{
    // A browser would list the folder instead of the tutorial.
    const QString folder = m_folder.filePath(QStringLiteral("data/help/index.html"));
    // mkpath makes index.html itself a directory, so a check that the path merely exists would
    // pass.
    QDir(m_folder.path()).mkpath(QStringLiteral("data/help/index.html"));
    m_view->SetHelpFile(folder);

    m_view->ShowHelp();

    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(m_texts.size(), 1u);
    EXPECT_TRUE(m_texts[0].contains(folder));
}

TEST_F(HelpTest, ABrowserThatCannotStartIsReportedWithThePath)
{
    const QString page = MakePage();
    m_view->SetHelpFile(page);
    m_browserWorks = false;

    m_view->ShowHelp();

    // The page exists, so the browser is tried once, and the message comes from its failure.
    ASSERT_EQ(m_opened.size(), 1u);
    ASSERT_EQ(m_texts.size(), 1u);
    EXPECT_EQ(m_captions[0], QStringLiteral("Help could not be opened"));
    EXPECT_TRUE(m_texts[0].contains(page));
}

TEST_F(HelpTest, WithoutAPathFromTheApplicationThePageIsLookedForBesideTheProgram)
{
    // The test program's folder holds no help page, so the message names where it looked.
    const QString expected =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help/index.html"));
    // SetHelpFile has not been called, so this is the view's own fallback path.
    EXPECT_EQ(m_view->GetHelpFile(), expected);

    m_view->ShowHelp();

    EXPECT_TRUE(m_opened.empty());
    ASSERT_EQ(m_texts.size(), 1u);
    EXPECT_TRUE(m_texts[0].contains(expected));
}
} // namespace

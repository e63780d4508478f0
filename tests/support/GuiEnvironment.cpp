#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Fonts are measured and rasterised by Qt and the controls are widgets: one application object
// with widgets serves the whole run.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // Windows the tests show go to the offscreen platform, which also works without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_application = std::make_unique<QApplication>(m_argc, m_argv);
    }

    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "brix_gui_test";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_application;
};

const ::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
} // namespace

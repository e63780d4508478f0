#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace
{
// Fonts are measured and rasterised by Qt, which needs one application object for the whole run.
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The tests never show a window; the offscreen platform also works without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_application = std::make_unique<QGuiApplication>(m_argc, m_argv);
    }

    void TearDown() override { m_application.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "test_toolkit";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QGuiApplication> m_application;
};

const ::testing::Environment* const kGuiEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
} // namespace

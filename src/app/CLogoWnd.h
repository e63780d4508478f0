#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class CGraphicScreenImage;

// The splash window shown while the program starts. The song is opened only once the splash has
// been painted, so the user sees that something is happening while the sound library loads.
class CLogoWnd : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 265;
    static constexpr int kHeight = 145;
    static constexpr const char* kTitle = "brixPulse 2 loading...";

    // firstPainted runs once, after the first paint has reached the screen.
    explicit CLogoWnd(std::function<void()> firstPainted);
    ~CLogoWnd() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> m_firstPainted;
    std::unique_ptr<CGraphicScreenImage> m_image;
};

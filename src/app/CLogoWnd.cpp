/*
 * Centres a fixed-size window on the primary screen's work area and, on its first paint event,
 * builds the picture and queues the start-up callback, so that later paints only copy the finished
 * image.
 */
#include "app/CLogoWnd.h"

#include "toolkit/CGraphicScreenImage.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

CLogoWnd::CLogoWnd(std::function<void()> firstPainted)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_firstPainted(std::move(firstPainted))
{
    setWindowTitle(QString::fromLatin1(kTitle));
    setFixedSize(kWidth, kHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
    {
        const QRect work = screen->availableGeometry();
        // QRect::right() is left + width - 1, hence the 1: on a work area spanning 0 to 1919, x
        // becomes (0 + 1919 + 1 - 265) / 2 = 827.
        move((work.left() + work.right() + 1 - kWidth) / 2, (work.top() + work.bottom() + 1 - kHeight) / 2);
    }
}

CLogoWnd::~CLogoWnd() = default;

void CLogoWnd::paintEvent(QPaintEvent* event)
{
    (void)event;
    if (!m_image)
    {
        m_image = std::make_unique<CGraphicScreenImage>(kWidth, kHeight);
        m_image->FillRect(0, 0, kWidth, kHeight, 0xFFFFFF);
        m_image->Load("Logo");
        // Queued, so the paint finishes and reaches the screen before the slow work starts.
        if (m_firstPainted)
            QTimer::singleShot(0, this,
                               [this]()
                               {
                                   auto callback = std::move(m_firstPainted);
                                   // A moved-from std::function has an unspecified value, so the
                                   // member is emptied explicitly before the callback runs.
                                   m_firstPainted = nullptr;
                                   callback();
                               });
    }
    QPainter painter(this);
    m_image->CopyToDC(painter, 0, 0, 0, 0, kWidth, kHeight);
}

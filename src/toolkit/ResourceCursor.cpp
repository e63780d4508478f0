#include "toolkit/ResourceCursor.h"

#include "toolkit/CCursorResource.h"

#include <QImage>
#include <QPixmap>

QCursor CursorFromResource(std::string_view id, Qt::CursorShape fallback)
{
    CCursorResource resource;
    if (!resource.Load(id))
    {
        return QCursor(fallback);
    }
    const QImage image(resource.Pixels().data(), resource.Width(), resource.Height(), resource.Width() * 4,
                       QImage::Format_RGBA8888);
    // The image only borrows the resource's pixels; the pixmap takes its own copy.
    return QCursor(QPixmap::fromImage(image.copy()), resource.HotSpotX(), resource.HotSpotY());
}

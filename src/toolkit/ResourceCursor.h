#pragma once

#include <QCursor>
#include <string_view>

// The cursor of the program's resources with that identifier (e.g. "106"), with its hot spot; the
// fallback shape when the resource is missing or damaged. Needs a QGuiApplication.
QCursor CursorFromResource(std::string_view id, Qt::CursorShape fallback = Qt::ArrowCursor);

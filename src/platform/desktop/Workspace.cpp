/*
 * The path is cleaned first, so a trailing slash still yields the bundle's name without its last
 * suffix.
 */
#include "platform/desktop/Workspace.h"

#include <QDir>
#include <QFileInfo>

QString Workspace::bundleExecutable(const QString& bundlePath)
{
    const QString cleaned = QDir::cleanPath(bundlePath);
    return QDir(cleaned).filePath(QFileInfo(cleaned).completeBaseName());
}

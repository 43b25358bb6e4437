#include "ui/record/SaveFile.h"

#include <QFileInfo>

#include "platform/files.h"

namespace kelvora {

bool SaveFileBeside(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).fileName().isEmpty()) return false;
    // The platform's careful write: a temporary file beside the path renamed
    // over it, so a link at the path is replaced, never followed.
    return platform::WriteOutputFile(path.toStdString(), bytes.toStdString()) == 0;
}

}  // namespace kelvora

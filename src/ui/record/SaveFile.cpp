#include "ui/record/SaveFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace kelvora {

bool SaveFileBeside(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    if (target.fileName().isEmpty()) return false;
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open()) return false;
    if (temp.write(bytes) != bytes.size() || !temp.flush()) return false;
    // Readable as a file the user saved, not only by the owner as a temporary one.
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    temp.close();
    // rename() replaces what is at the path, a link included, without following it.
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

}  // namespace kelvora

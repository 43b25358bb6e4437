#pragma once
#include <QByteArray>
#include <QString>

namespace kelvora {

// Writes `bytes` to a new temporary file beside `path` and renames it over
// `path` once complete: a half-written file never takes the name, and a
// symbolic link or anything else planted at the path is replaced, never
// written through. False (nothing left behind) when it fails.
bool SaveFileBeside(const QString& path, const QByteArray& bytes);

}  // namespace kelvora

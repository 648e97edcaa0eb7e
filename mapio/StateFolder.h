#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lodeforge {

// The folder where the editor keeps what is not a map the user chose: $XDG_STATE_HOME/
// vantrel-lodeforge, or ~/.local/state/vantrel-lodeforge where XDG_STATE_HOME is unset, empty or
// not an absolute path. It is made when first written to.
QString StateFolder();

// Makes `folder` and its parents, readable by the user alone. The reason when that fails.
std::optional<QString> MakeStateFolder(const QString& folder);

// Writes `bytes` as the whole file at `path`, whole or not at all: they go to a temporary file
// beside it, which replaces the old file only once every byte is written and on the disk. The
// system's reason when that fails; the old file is then left as it was.
std::optional<QString> WriteWholeFile(const QString& path, const QByteArray& bytes);

}  // namespace lodeforge

#pragma once

#include <QString>
#include <optional>

namespace lodeforge {

// The folder where the editor keeps what is not a map the user chose: $XDG_STATE_HOME/
// vantrel-lodeforge, or ~/.local/state/vantrel-lodeforge where XDG_STATE_HOME is unset, empty or
// not an absolute path. It is made when first written to.
QString StateFolder();

// Makes `folder` and its parents, readable by the user alone. The reason when that fails.
std::optional<QString> MakeStateFolder(const QString& folder);

}  // namespace lodeforge

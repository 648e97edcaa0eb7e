/*
 * Converts map text between its stored bytes and the QString shown in the editor, passing through
 * UTF-16 both ways.
 */
#include "ui/MapTitleText.h"

#include <optional>
#include <stdexcept>

#include "mapformat/TitleText.h"

namespace lodeforge {

QString TextOfBytes(const std::string& bytes) {
    return QString::fromStdU16String(TitleText(bytes));
}

std::string TitleBytesOf(const QString& title) {
    const std::optional<std::string> bytes = TitleBytes(title.toStdU16String());
    if (!bytes) {
        // toStdString gives UTF-8, so characters Windows-1252 lacks still appear in the message.
        throw std::runtime_error(QStringLiteral("The title \"%1\" cannot be written: a map file "
                                                "holds only Windows-1252 characters")
                                     .arg(title)
                                     .toStdString());
    }
    return *bytes;
}

}  // namespace lodeforge

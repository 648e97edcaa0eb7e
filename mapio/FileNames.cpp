/*
 * Converts file names between the system's bytes and Qt text, and joins paths or takes them apart
 * as plain strings. The functions share no state. The file system is asked only for the current
 * folder, when a path is relative, and whether a doubtful name exists.
 */
#include "mapio/FileNames.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QByteArray>
#include <cerrno>
#include <vector>

namespace lodeforge {

QString ShownFileName(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

std::optional<std::string> FileNameOfText(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Two tests, as each finds its own kind of loss: U+FFFD would pass the round trip unchanged,
    // while a lone surrogate has no UTF-8 form and comes back as other text.
    const bool survives =
        !name.contains(QChar::ReplacementCharacter) && QString::fromUtf8(bytes) == name;
    // lstat looks at the name itself, so a link whose target is gone still counts as an existing
    // name.
    struct stat status {};
    if (survives || ::lstat(path.c_str(), &status) == 0) {
        return path;
    }
    return std::nullopt;
}

std::string NotUtf8Reason() {
    return "Its name holds bytes that are not UTF-8 text, which a file dialog or a drop cannot "
           "hand on unchanged; open it from the command line (\"lodeforge FILE\"), or rename it";
}

std::string AbsolutePath(const std::string& path) {
    std::string full = path;
    if (full.empty() || full.front() != '/') {
        std::vector<char> folder(4096);
        while (::getcwd(folder.data(), folder.size()) == nullptr && errno == ERANGE) {
            folder.resize(folder.size() * 2);
        }
        full = std::string(folder.data()) + "/" + path;
    }
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) {
            end = full.size();
        }
        const std::string part = full.substr(start, end - start);
        // ".." at the root drops nothing: "/../a" gives "/a". With the current folder "/home/u",
        // "../a//b/." gives "/home/a/b".
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string cleaned;
    for (const std::string& part : parts) {
        cleaned += "/" + part;
    }
    return cleaned.empty() ? "/" : cleaned;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // A slash at 0 is the root itself: "/a.txt" gives "/", where cutting before the slash would
    // leave an empty name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string PathIn(std::string_view folder, std::string_view name) {
    std::string path;
    path.reserve(folder.size() + 1 + name.size());
    path.append(folder);
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    path.append(name);
    return path;
}

std::string LastPartOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace lodeforge

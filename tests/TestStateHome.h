#pragma once

#include <QByteArray>
#include <QTemporaryDir>

namespace lodeforge::testkit {

// Points XDG_STATE_HOME at a folder of its own while alive, so that what an editor keeps there
// (recovery copies, earlier versions) stays apart from the user's and from other test programs.
// The programs a test starts inherit it.
class TPrivateStateHome {
  public:
    TPrivateStateHome()
        : FOld(qgetenv("XDG_STATE_HOME")), FHadOld(qEnvironmentVariableIsSet("XDG_STATE_HOME")) {
        qputenv("XDG_STATE_HOME", FFolder.path().toLocal8Bit());
    }
    ~TPrivateStateHome() {
        if (FHadOld) {
            qputenv("XDG_STATE_HOME", FOld);
        } else {
            qunsetenv("XDG_STATE_HOME");
        }
    }
    TPrivateStateHome(const TPrivateStateHome&) = delete;
    TPrivateStateHome& operator=(const TPrivateStateHome&) = delete;

    QString Path() const { return FFolder.path(); }

  private:
    QTemporaryDir FFolder;
    QByteArray FOld;
    bool FHadOld;
};

}  // namespace lodeforge::testkit

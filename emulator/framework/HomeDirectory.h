#ifndef NUBESKO_EMU_HOMEDIRECTORY_H
#define NUBESKO_EMU_HOMEDIRECTORY_H

#include <string>

// The phone's writable home for one run of the emulator:
//
//   DIR/setup/                    configuration files (EZX_APP_WRITE_PATH=DIR)
//   DIR/local/plugins/NAME/       the plug-in's data directory (EZX_LOCAL_PATH=DIR/local/)
//
// The plug-in creates neither directory, so prepare() and makeDataDirectory() do: the second
// once the library has told the plug-in's name, which is asked with the environment set. A home made in a temporary place
// is removed again by the destructor unless it is kept; a home the user named is never removed.
class HomeDirectory
{
public:
    HomeDirectory() = default;
    ~HomeDirectory();
    HomeDirectory(const HomeDirectory&) = delete;
    HomeDirectory& operator=(const HomeDirectory&) = delete;

    enum class Keep { No, Yes };

    // `path` empty: a fresh directory under $TMPDIR (or /tmp). False with errorString() set to
    // one line naming the directory that could not be made, or that is refused: the home and
    // every directory in it must be ours, directories (not links to them) and not writable by
    // anyone else, checked on their open descriptors.
    bool prepare(const std::string& path, Keep keep);
    // Exports EZX_APP_WRITE_PATH and EZX_LOCAL_PATH; done before the plug-in library is loaded.
    void exportEnvironment() const;
    // DIR/local/plugins/NAME; false with errorString() set when it cannot be made.
    bool makeDataDirectory(const std::string& pluginName);
    // `path`, a directory in the home, made with every missing one before it (mode 0700
    // whatever the umask); false with errorString() set when one cannot be made, or is not a
    // directory of ours that nobody else may write to.
    bool makeInside(const std::string& path);

    const std::string& path() const { return m_path; }
    std::string setupDirectory() const { return m_path + "/setup"; }
    std::string localPath() const { return m_path + "/local/"; }
    std::string dataDirectory() const { return localPath() + "plugins/" + m_pluginName; }
    bool isTemporary() const { return m_temporary; }
    const std::string& errorString() const { return m_error; }

private:
    std::string m_path;
    std::string m_error;
    std::string m_pluginName;
    bool m_temporary { false };
    bool m_remove { false };
};

#endif

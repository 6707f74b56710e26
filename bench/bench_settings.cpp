// The settings store on a typical configuration file: what each reader pays to open the file
// and read its keys, and what a save pays for the merge and the atomic replace (which syncs
// the file to disk, so the figure depends on the file system).

#include "benchsupport.h"

#include <typicalconfig.h>

#include <SETUP_SET_Manager.h>
#include <qstring.h>

#include <string>

namespace {

// A directory holding the typical file, for the length of one benchmark.
class ConfigDir
{
public:
    ConfigDir()
    {
        if (!m_dir.root().empty() && writeFile(path(), kTypicalPluginConfig))
            m_ok = true;
    }
    ConfigDir(const ConfigDir&) = delete;
    ConfigDir& operator=(const ConfigDir&) = delete;

    bool ok() const { return m_ok; }
    std::string path() const { return m_dir.path("plg_idle_Nubesko.cfg"); }

private:
    TempDir m_dir { "nubesko-bench-settings-" };
    bool m_ok { false };
};

// What the plug-in object reads when it is made.
void BM_SettingsOpenRead5(benchmark::State& state)
{
    ConfigDir dir;
    if (!dir.ok()) {
        benchFail(state, "cannot write the configuration file");
        return;
    }
    const QString path(dir.path().c_str());
    const QString group("NubeskoPlugin");
    for (auto _ : state) {
        SETUP_SET_Manager settings(path, false);
        bool activated = false;
        int positionY = 0, updateTime = 0, sizeW = 0, sizeH = 0;
        settings.getSettingInfo(group, "Activated", activated, true);
        settings.getSettingInfo(group, "PositionY", positionY, 90);
        settings.getSettingInfo(group, "UpdateTime", updateTime, 60);
        settings.getSettingInfo(group, "SizeW", sizeW, 200);
        settings.getSettingInfo(group, "SizeH", sizeH, 100);
        benchmark::DoNotOptimize(activated);
        benchmark::DoNotOptimize(positionY + updateTime + sizeW + sizeH);
    }
}
BENCHMARK(BM_SettingsOpenRead5);

// A save of the settings screen: two keys changed, merged into the file as it is on disk.
void BM_SettingsFlush(benchmark::State& state)
{
    ConfigDir dir;
    if (!dir.ok()) {
        benchFail(state, "cannot write the configuration file");
        return;
    }
    SETUP_SET_Manager settings(QString(dir.path().c_str()), false);
    const QString group("NubeskoPlugin");
    int round = 0;
    for (auto _ : state) {
        ++round;
        settings.setSettingInfo(group, "UpdateTime", 30 + round % 2);
        settings.setSettingInfo(group, "Activated", round % 2 == 0);
        if (!settings.flush()) {
            benchFail(state, "flush failed: " + std::string(settings.errorString().latin1()));
            break;
        }
    }
}
BENCHMARK(BM_SettingsFlush);

} // namespace

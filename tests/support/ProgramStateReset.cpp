#include "tests/support/ProgramStateReset.h"

#include "feeds/FeedSettings.h"
#include "measure/ProgramState.h"
#include "notify/DesktopSettings.h"

namespace qm52::test {

void ResetProgramState() {
    using namespace measure;
    SignalUse = false;
    AutoRun = false;
    Port = 0;
    LoT = RangeBottom;
    HiT = RangeTop;
    LoL = RangeBottom;
    HiL = RangeTop;
    Save = false;
    PeriodSave = 0;
    FileType = 0;
    FileSave.clear();

    SensorFound = false;
    SensorType = SensorNone;
    SerialHigh = 0;
    SerialLow = 0;
    OpenPort = 0;
    OneSecondCycle = false;

    ProcessState = ProcessStopped;
    SensorError = false;
    Samples = SampleHistory{};
    ReadingCount = 0;
    FailedReadingCount = 0;
    ExportErrorCount = 0;
    Reconnects = 0;

    SaveCounter = 0;
    SavePause = PauseNone;

    feeds::Feeds = feeds::FeedSettings{};
    notify::Desktop = notify::DesktopSettings{};
}

}  // namespace qm52::test

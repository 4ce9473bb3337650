// The alarm sound as the alarm sees it: started in an endless loop and stopped. Tests put a
// counting sound in its place.
#pragma once

namespace qm52::display {

class AlarmSound {
  public:
    virtual ~AlarmSound() = default;
    virtual void PlayLoop() = 0;
    virtual void Stop() = 0;
};

}  // namespace qm52::display

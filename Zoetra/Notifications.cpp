// Frame notifications: a table of (loop, frame, value) points; play posts
// "Zoetra Notify" with the value whenever it shows one of them.
#include <algorithm>

#include "Zoetra/Zoetra.h"
#include "platform/windows.h"

void TZoetra::Notify(std::int32_t loop, std::int32_t frame, std::int32_t param) {
  if (!Stopped() || NotifyCount >= MaxNotifications) return;
  Notifications[NotifyCount++] = TNotifyEntry{loop, frame, param};
}

void TZoetra::Cancel(std::int32_t toLoop, std::int32_t toFrame,
                     std::int32_t fromLoop, std::int32_t fromFrame) {
  if (!Stopped() || NotifyCount <= 0) return;
  const auto inRange = [&](const TNotifyEntry& e) {
    return e.Loop >= fromLoop && e.Loop <= toLoop && e.Frame >= fromFrame &&
           e.Frame <= toFrame;
  };
  // Removes in place; the entries left keep their order.
  const auto begin = Notifications.begin();
  const auto end = std::remove_if(begin, begin + NotifyCount, inRange);
  NotifyCount = static_cast<std::int32_t>(end - begin);
}

void TZoetra::CancelAll() {
  if (Stopped()) NotifyCount = 0;
}

void TZoetra::ScanNotifications() {
  if (!Options.NotifyMessages || !CallbackWindow) return;
  for (std::int32_t i = 0; i < NotifyCount; ++i) {
    const TNotifyEntry& entry = Notifications[i];
    if (entry.Frame == Transport.CurrentFrame && entry.Loop == Transport.CurrentLoop) {
      platform::PostMessage(CallbackWindow, NotifyMessage, 0, entry.Param);
    }
  }
}

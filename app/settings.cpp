// Reading the settings of qw.ini.
#include "app/settings.h"

#include "app/globals.h"
#include "app/strings.h"

void UseDefaultSettings() {
  ViewerSettings.defaultPath[0] = '\0';
  ViewerSettings.slideDelay = kDefaultSlideDelay;
  ViewerSettings.recycle = 0;
}

std::uint16_t ParseSlideDelay(LPCSTR text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') {
    negative = (*p == '-');
    ++p;
  }
  // 32-bit arithmetic that wraps, as the run time's long conversion does.
  std::uint32_t value = 0;
  while (*p >= '0' && *p <= '9') {
    value = value * 10u + static_cast<std::uint32_t>(*p - '0');
    ++p;
  }
  if (negative) value = 0u - value;
  return static_cast<std::uint16_t>(value & 0xFFFFu);
}

std::int16_t ParseRecycle(LPCSTR text) { return lstrcmp(text, "No") == 0 ? 0 : 1; }

void ReadSettings() {
  LoadString(hInst, kStrDefaultPathKey, workBuffer, kDefaultPathKeySize);
  // The default path keeps at most 127 characters: it is read with the 128-byte limit of
  // every value, although its buffer is larger.
  GetPrivateProfileString(kSettingsSection, workBuffer, "", ViewerSettings.defaultPath,
                          kSettingValueSize, kSettingsFile);

  if (GetPrivateProfileString(kSettingsSection, kDelayKey, "", workBuffer, kSettingValueSize,
                              kSettingsFile) == 0) {
    ViewerSettings.slideDelay = kDefaultSlideDelay;
  } else {
    ViewerSettings.slideDelay = ParseSlideDelay(workBuffer);
  }

  // An absent or empty value means no recycling; only a present value is compared.
  if (GetPrivateProfileString(kSettingsSection, kRecycleKey, "", workBuffer, kSettingValueSize,
                              kSettingsFile) == 0) {
    ViewerSettings.recycle = 0;
  } else {
    ViewerSettings.recycle = ParseRecycle(workBuffer);
  }
}

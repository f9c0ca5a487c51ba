// Runs the Qt Test suites of this folder: all of them, or the one named by
// the first argument (the rest goes to Qt Test).
#include <QApplication>
#include <QTest>

#include <cstring>
#include <memory>
#include <vector>

#include "QtTestSupport.h"

// Qt Test's watchdog thread is started and ended for every test function
// through Qt's own futex-based waits, which ThreadSanitizer cannot see, so
// it takes the watchdog's last wake-up for a race with the runner freeing
// what the watchdog used. Only Qt Test's own calls and that wait condition
// are let go; everything of the widget, the plugin and the control stays
// watched.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Test.so.6\n"
         "race:QWaitCondition::~QWaitCondition\n";
}

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::vector<qttest::Suite> suites = qttest::Suites();
  const char* only = argc > 1 && argv[1][0] != '-' ? argv[1] : nullptr;
  QStringList args{QString::fromLocal8Bit(argv[0])};
  for (int i = only ? 2 : 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

  int failed = 0;
  bool ran = false;
  for (const qttest::Suite& suite : suites) {
    if (only && std::strcmp(only, suite.name) != 0) continue;
    ran = true;
    std::unique_ptr<QObject> tests = suite.make();
    failed += QTest::qExec(tests.get(), args);
  }
  if (!ran) {
    qCritical("no suite named %s", only);
    return 2;
  }
  return failed == 0 ? 0 : 1;
}

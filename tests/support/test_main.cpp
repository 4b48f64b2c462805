#include <gtest/gtest.h>

#include <QApplication>

// Every test program runs with a QApplication (offscreen unless a display is asked for), so
// logic tests and window tests share one main.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QApplication::setApplicationName("Korvel");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

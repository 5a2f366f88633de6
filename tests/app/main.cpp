// Headless app tests need a GUI application object (images, fonts) but no display.
#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests compare English system messages: the application takes its locale from
    // here, whatever language the developer's environment asks for.
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("LANGUAGE", "");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

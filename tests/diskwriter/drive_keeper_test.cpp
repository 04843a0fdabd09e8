/*
 * Builds a QtTest program whose class declares no test functions.
 */
#include <QtTest>
class DriveKeeperTest : public QObject {
    Q_OBJECT
};
QTEST_GUILESS_MAIN(DriveKeeperTest)
#include "drive_keeper_test.moc"

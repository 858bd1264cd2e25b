#include <QtTest>
class store_test : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(store_test)
#include "store_test.moc"

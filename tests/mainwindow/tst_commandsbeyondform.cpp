#include "WindowTestSupport.h"
class T : public QObject { Q_OBJECT };
int main(int argc, char* argv[]) { return windowtest::runTests<T>(argc, argv); }
#include "tst_commandsbeyondform.moc"

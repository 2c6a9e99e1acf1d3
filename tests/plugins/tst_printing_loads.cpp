// The printing plug-in opens its printing library only when first asked to
// print, from beside itself: this program does not link that library.
#include "printing.h"

#include <QFileInfo>
#include <QTest>

#include <dlfcn.h>

class TestPrintingLoads : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void printingLibraryLoadsOnFirstUse()
    {
        Dl_info plugin{};
        QVERIFY(dladdr(reinterpret_cast<void *>(&OrvPrintingPluginRegisterWithRegistrar), &plugin));
        const QByteArray library =
            QFile::encodeName(QFileInfo(QFile::decodeName(plugin.dli_fname)).absolutePath() + "/liborv_printing_pdf.so");
        QVERIFY2(QFileInfo::exists(QFile::decodeName(library)), library.constData());
        QVERIFY(!dlopen(library.constData(), RTLD_NOW | RTLD_NOLOAD));

        QVERIFY(orv::printing::loadPrinting());
        void *loaded = dlopen(library.constData(), RTLD_NOW | RTLD_NOLOAD);
        QVERIFY(loaded);
        dlclose(loaded);
        QVERIFY(orv::printing::loadPrinting() == orv::printing::loadPrinting());
    }
};

QTEST_MAIN(TestPrintingLoads)
#include "tst_printing_loads.moc"

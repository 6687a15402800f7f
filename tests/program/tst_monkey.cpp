#include "bewertung.h"
#include "platform/colorlabel.h"
#include "platform/maskedweightedit.h"
#include "platform/screen.h"
#include "platform/separators.h"
#include "platform/shutdownflag.h"
#include "testhelpers.h"
#include "u_bmi.h"
#include "u_start.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

// Drives the main window at random as an impatient user would, with calculate
// runs nested inside the tones of others, and checks that the program's state
// stays consistent: after every run the labels show what the committed entries
// give, no run, tone or dialog is lost, and the window stays usable. The values
// themselves are pinned by tst_bewertung and the main-window tests.

namespace {

// Calculate runs nest inside the tone of an outer run; at this depth the
// monkey presses something else, so the stack stays bounded.
constexpr int HoechsteTiefe = 3;
// Qt never fires a timer again while its own slot runs, so every level an
// action can be stacked on needs a timer of its own: one per calculate run,
// one for the help window and one to spare.
constexpr int Taktgeber = HoechsteTiefe + 3;
// At most this many actions inside one tone. Each is quick next to the 250 ms
// of the tone, so a seed replays the same actions on a slow machine too.
constexpr int HoechstesTonBudget = 8;
// How often each kind of action comes, in percent. Every press of calculate
// at the top costs about a tone of real time, so they are rarer there than
// inside a tone, where they make the nested runs.
struct Anteile {
    int taste, fuellen, maus, berechnen, loeschen, hilfe;
};
constexpr Anteile Oben{49, 30, 10, 6, 3, 2};
constexpr Anteile ImTon{42, 22, 8, 23, 3, 2};
static_assert(Oben.taste + Oben.fuellen + Oben.maus + Oben.berechnen + Oben.loeschen + Oben.hilfe ==
              100);
static_assert(ImTon.taste + ImTon.fuellen + ImTon.maus + ImTon.berechnen + ImTon.loeschen +
                  ImTon.hilfe ==
              100);
constexpr quint32 StandardSaat = 20260417;
constexpr int StandardAktionen = 3000;
// A wait that ends with the window only finishes the round of events it was
// in; one that goes on keeps handing out ticks of the zero-interval timers.
constexpr int HoechsteTakteNachSchluss = 100;

const QString Hilfetitel = QStringLiteral("BMI - HIlfe");
const QString Fehlerbericht = QStringLiteral("ErrorReport");
const QString Meldungsfenster = QStringLiteral("MessageDialog");
const QString LeereGroesse = QStringLiteral("\"\" is an invalid float.");
const QString LeeresAlter = QStringLiteral("\"\" is an invalid integer.");

// Every message box makes the offscreen platform say it cannot do window
// hints; thousands of those would bury what matters.
QtMessageHandler vorigeAusgabe = nullptr;

void Ausgabe(QtMsgType typ, const QMessageLogContext &ort, const QString &text)
{
    if (typ == QtWarningMsg && text.startsWith(QLatin1String("This plugin does not support")))
        return;
    vorigeAusgabe(typ, ort, text);
}

// A number from the environment, the default when unset, nothing when garbled.
std::optional<quint32> Umgebungszahl(const char *name, quint32 standard)
{
    if (!qEnvironmentVariableIsSet(name))
        return standard;
    bool ok = false;
    const quint32 wert = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? std::optional(wert) : std::nullopt;
}

// What the two result labels show.
struct Anzeige {
    QString bmi;
    platform::Farbe farbe = platform::KeineFarbe;
    QString art;

    friend bool operator==(const Anzeige &, const Anzeige &) = default;
};

QString Beschreibung(const Anzeige &a)
{
    return QStringLiteral("BMI \"%1\", category \"%2\" colour %3")
        .arg(a.bmi, a.art)
        .arg(a.farbe, 8, 16, QLatin1Char('0'));
}

// Records like RecordingTone and tells the monkey when a wait begins and ends.
// A tone that starts inside the wait of another ends it too, so the outer
// stop() finds nothing playing; that is counted, not failed.
class NestingTone : public RecordingTone {
public:
    NestingTone(Protokoll &log, std::function<void()> begonnen, std::function<void()> beendet)
        : RecordingTone(log)
        , m_begonnen(std::move(begonnen))
        , m_beendet(std::move(beendet))
    {
    }

    void start(quint16 frequencyHz, qint32 durationMs) override
    {
        RecordingTone::start(frequencyHz, durationMs);
        m_begonnen();
    }
    void stop() override
    {
        m_beendet();
        if (playing())
            RecordingTone::stop();
        else
            ++stummeStopps;
    }

    int stummeStopps = 0;

private:
    std::function<void()> m_begonnen;
    std::function<void()> m_beendet;
};

} // namespace

class TestMonkey : public ProgramFixture {
    Q_OBJECT

protected:
    void prepare() override;
    void tidyUp() override;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void affentest();
    void schliessenWaehrendTon_data();
    void schliessenWaehrendTon();

private:
    enum class Schliessart { Fenster, Endeknopf };

    // A calculate run on the stack; fehler once its handler ended in an error report.
    struct Lauf {
        bool fehler = false;
        int toeneVorher = 0;
    };

    void anzeigen();
    bool laufen(int frist);

    void takt();
    bool fensterBereit();
    void aktion(bool imTon);
    void tasteDruecken();
    void ausfuellen();
    void feldFuellen(int nummer);
    void hineinklicken();
    void klicken(QPushButton *knopf, const std::function<void()> &druecken);
    void mausklick(QPushButton *knopf);
    void schliessen(Schliessart art);
    void dialogSchliessen(QWidget *dialog);

    void tonBegonnen();
    void tonBeendet();

    void laufPruefen(const Lauf &lauf);
    void zustandPruefen();
    Anzeige anzeige();
    QString bmiAbweichung(const QString &gezeigt) const;
    void verstoss(const QString &was);
    void merken(const QString &was);

    quint32 m_saat = StandardSaat;
    int m_aktionenJeLauf = StandardAktionen;
    QRandomGenerator m_zufall;
    Protokoll m_log;
    std::unique_ptr<NestingTone> m_ton;
    MainWindowDriver m_fenster;
    std::array<QTimer, Taktgeber> m_takte;
    QEventLoop *m_warteschleife = nullptr;

    bool m_laeuft = false;
    int m_ziel = 0;
    int m_aktionen = 0;
    QList<Lauf> m_laeufe;           // outermost first
    QList<int> m_tonBudget;         // per sounding tone, the actions still to take in it
    Anzeige m_anzeige;              // what the labels must show
    QStringList m_verlauf;          // the last actions, for a failure report
    QString m_verstoss;             // the first violation
    std::function<void()> m_skript; // replaces the random action inside a tone

    // Closing during a tone.
    int m_schliessenAb = -1; // the random monkey closes in the first tone from this action on
    bool m_geschlossen = false;
    qsizetype m_logBeimSchliessen = 0;
    int m_takteNachSchluss = 0;

    // Figures for the report.
    int m_toene = 0;
    int m_hoechsteTiefe = 0;
    int m_gedrueckt = 0;  // calculate presses the monkey made
    int m_angekommen = 0; // clicked() signals the button sent
    int m_berechnet = 0;  // runs that showed a result
    int m_meldungen = 0;
    int m_fehlerberichte = 0;
    int m_hilfen = 0;
    std::array<int, 10> m_kategorien{}; // results per category 1 to 9
};

void TestMonkey::initTestCase()
{
    const std::optional<quint32> saat = Umgebungszahl("MONKEY_SEED", StandardSaat);
    const std::optional<quint32> aktionen = Umgebungszahl("MONKEY_ACTIONS", StandardAktionen);
    QVERIFY2(saat, "MONKEY_SEED must be a number from 0 to 4294967295");
    QVERIFY2(aktionen && *aktionen > 0 && *aktionen <= 1'000'000,
             "MONKEY_ACTIONS must be a number from 1 to 1000000");
    m_saat = *saat;
    m_aktionenJeLauf = int(*aktionen);
    qInfo("monkey seed %u; MONKEY_SEED=%u repeats this run", m_saat, m_saat);
    vorigeAusgabe = qInstallMessageHandler(Ausgabe);
}

void TestMonkey::cleanupTestCase()
{
    qInstallMessageHandler(vorigeAusgabe);
}

void TestMonkey::prepare()
{
    m_zufall.seed(m_saat);
    m_log.clear();
    m_ton = std::make_unique<NestingTone>(
        m_log, [this] { tonBegonnen(); }, [this] { tonBeendet(); });
    for (QTimer &t : m_takte) {
        t.setInterval(0);
        connect(&t, &QTimer::timeout, this, &TestMonkey::takt);
    }

    m_laeuft = false;
    m_ziel = m_aktionenJeLauf;
    m_aktionen = 0;
    m_laeufe.clear();
    m_tonBudget.clear();
    m_anzeige = {};
    m_verlauf.clear();
    m_verstoss.clear();
    m_skript = nullptr;
    m_schliessenAb = -1;
    m_geschlossen = false;
    m_logBeimSchliessen = 0;
    m_takteNachSchluss = 0;
    m_toene = m_hoechsteTiefe = m_gedrueckt = m_angekommen = m_berechnet = 0;
    m_meldungen = m_fehlerberichte = m_hilfen = 0;
    m_kategorien = {};
}

void TestMonkey::tidyUp()
{
    for (QTimer &t : m_takte) {
        t.stop();
        t.disconnect();
    }
    m_fenster.reset();
    m_ton.reset();
}

void TestMonkey::anzeigen()
{
    m_fenster.show();
    connect(m_fenster.child<QPushButton>("Btn_BMIBerechnen"), &QPushButton::clicked, this,
            [this] { ++m_angekommen; });
}

// Runs the timers until the monkey is done or the deadline; false at the deadline.
bool TestMonkey::laufen(int frist)
{
    QEventLoop schleife;
    QTimer wecker;
    wecker.setSingleShot(true);
    connect(&wecker, &QTimer::timeout, &schleife, [&schleife] { schleife.exit(1); });
    wecker.start(frist);
    m_warteschleife = &schleife;
    for (QTimer &t : m_takte)
        t.start();
    const bool fertig = schleife.exec() == 0;
    m_warteschleife = nullptr;
    return fertig;
}

// One tick: close a dialog, take an action, or idle while a tone has used up
// its actions. Runs at any depth of the nested waits.
void TestMonkey::takt()
{
    if (m_geschlossen && !m_tonBudget.isEmpty())
        ++m_takteNachSchluss;
    // Test input bypasses modality, so nothing reaches the window behind a dialog. A dialog is
    // answered once it is active with the focus inside, as a user would; until then the ticks
    // wait for it.
    if (QWidget *dialog = QApplication::activeModalWidget()) {
        if (dialogReady(dialog))
            dialogSchliessen(dialog);
        return;
    }
    if (!m_tonBudget.isEmpty()) {
        if (!m_laeuft || m_tonBudget.last() <= 0 || !fensterBereit())
            return;
        --m_tonBudget.last();
        aktion(true);
        return;
    }
    if (!m_laeufe.isEmpty())
        return;
    if (!m_laeuft || m_aktionen >= m_ziel) {
        m_laeuft = false;
        if (m_warteschleife)
            m_warteschleife->quit();
        return;
    }
    if (fensterBereit())
        aktion(false);
}

// A closed dialog hands the activation back through the event queue; until
// then keys would go nowhere.
bool TestMonkey::fensterBereit()
{
    if (m_fenster.window()->isActiveWindow())
        return true;
    m_fenster.window()->activateWindow();
    return false;
}

void TestMonkey::aktion(bool imTon)
{
    ++m_aktionen;
    if (imTon && m_skript) {
        m_skript();
        return;
    }
    if (imTon && m_schliessenAb >= 0 && m_aktionen >= m_schliessenAb) {
        schliessen(m_zufall.bounded(2) ? Schliessart::Endeknopf : Schliessart::Fenster);
        return;
    }

    const Anteile &anteile = imTon ? ImTon : Oben;
    int wahl = int(m_zufall.bounded(100));
    auto trifft = [&wahl](int anteil) {
        wahl -= anteil;
        return wahl < 0;
    };
    if (trifft(anteile.taste))
        tasteDruecken();
    else if (trifft(anteile.fuellen))
        ausfuellen();
    else if (trifft(anteile.maus))
        hineinklicken();
    else if (trifft(anteile.berechnen)) {
        // The deepest run gets a key instead, so the nesting stays bounded.
        if (m_laeufe.size() < HoechsteTiefe)
            mausklick(m_fenster.child<QPushButton>("Btn_BMIBerechnen"));
        else
            tasteDruecken();
    } else if (trifft(anteile.loeschen))
        mausklick(m_fenster.child<QPushButton>("Btn_Loeschen"));
    else
        mausklick(m_fenster.child<QPushButton>("Btn_About"));
    zustandPruefen();
}

// One key to whatever has the focus, as a person at the keyboard would.
void TestMonkey::tasteDruecken()
{
    QWidget *ziel = QApplication::focusWidget();
    if (!ziel || ziel->window() != m_fenster.window())
        ziel = m_fenster.window();
    const QString name = ziel->objectName();

    struct Taste {
        Qt::Key key;
        Qt::KeyboardModifiers mod;
        const char *name;
    };
    static constexpr Taste Steuertasten[] = {
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_Tab, Qt::NoModifier, "Tab"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "Backtab"},
        {Qt::Key_Escape, Qt::NoModifier, "Escape"},
        {Qt::Key_Delete, Qt::NoModifier, "Delete"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
        {Qt::Key_Return, Qt::NoModifier, "Return"},
    };

    const int wahl = int(m_zufall.bounded(100));
    char zeichen = 0;
    bool eingabe = false; // Return
    if (wahl < 25) {
        zeichen = char('0' + m_zufall.bounded(10));
    } else if (wahl < 40) {
        static constexpr char Geschlechter[] = "mwfMWF";
        zeichen = m_zufall.bounded(2)
                      ? Geschlechter[m_zufall.bounded(6)]
                      : char((m_zufall.bounded(2) ? 'a' : 'A') + m_zufall.bounded(26));
    } else if (wahl < 47) {
        zeichen = ',';
    } else if (wahl < 51) {
        zeichen = '.';
    } else if (wahl < 57) {
        zeichen = ' ';
    } else {
        const Taste &t = Steuertasten[m_zufall.bounded(int(std::size(Steuertasten)))];
        if (t.key != Qt::Key_Return || !qobject_cast<QPushButton *>(ziel)) {
            merken(QStringLiteral("key %1 -> %2").arg(QLatin1String(t.name), name));
            QTest::keyClick(ziel, t.key, t.mod);
            return;
        }
        eingabe = true;
    }

    // Space and Return on a button press it.
    if (zeichen == ' ' || eingabe) {
        if (auto *knopf = qobject_cast<QPushButton *>(ziel)) {
            if (knopf->objectName() == QLatin1String("Btn_Ende")) {
                merken(QStringLiteral("key Tab -> %1 (instead of Space)").arg(name));
                QTest::keyClick(ziel, Qt::Key_Tab);
                return;
            }
            if (knopf->objectName() == QLatin1String("Btn_BMIBerechnen") &&
                m_laeufe.size() >= HoechsteTiefe) {
                merken(QStringLiteral("key Tab -> %1 (instead of Space)").arg(name));
                QTest::keyClick(ziel, Qt::Key_Tab);
                return;
            }
            if (eingabe) {
                merken(QStringLiteral("key Return -> %1").arg(name));
                klicken(knopf, [knopf] { QTest::keyClick(knopf, Qt::Key_Return); });
            } else {
                merken(QStringLiteral("key Space -> %1").arg(name));
                klicken(knopf, [knopf] { QTest::keyClick(knopf, ' '); });
            }
            return;
        }
    }
    merken(QStringLiteral("key '%1' -> %2").arg(QLatin1Char(zeichen)).arg(name));
    QTest::keyClick(ziel, zeichen);
}

// Mostly one box, now and then the whole form from the top, as a person
// entering a new set of values.
void TestMonkey::ausfuellen()
{
    if (m_zufall.bounded(4)) {
        feldFuellen(int(m_zufall.bounded(4)));
        return;
    }
    for (int nummer = 0; nummer < 4; ++nummer)
        feldFuellen(nummer);
}

// Tabs into a box and types a whole entry, mostly a plausible one.
void TestMonkey::feldFuellen(int nummer)
{
    auto ziffern = [this](int von, int bis) {
        QString s;
        const int n = int(m_zufall.bounded(von, bis + 1));
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + m_zufall.bounded(10));
        return s;
    };

    QWidget *feld = nullptr;
    QString text;
    // Mostly what a person means to enter, now and then what gets refused.
    const int wurf = int(m_zufall.bounded(100));
    switch (nummer) {
    case 0:
        feld = m_fenster.child("MaE_Gewicht");
        if (wurf < 75)
            text = QString::number(m_zufall.bounded(35, 141));
        else if (wurf < 85)
            text = QString::number(m_zufall.bounded(1, 200));
        else if (wurf < 95)
            text = ziffern(0, 4);
        if (m_zufall.bounded(2))
            text += u',' + ziffern(0, 2);
        break;
    case 1:
        feld = m_fenster.child("Ted_Groesse");
        if (wurf < 80)
            text = QString::number(m_zufall.bounded(100, 221));
        else if (wurf < 90)
            text = QString::number(m_zufall.bounded(0, 100));
        else if (wurf < 95)
            // A held-down key: a height far beyond any person.
            text = ziffern(4, 45);
        break;
    case 2:
        feld = m_fenster.child("Ted_Alter");
        if (wurf < 85)
            text = QString::number(m_zufall.bounded(7, 100));
        else if (wurf < 95)
            text = QString::number(m_zufall.bounded(0, 7));
        break;
    default: {
        feld = m_fenster.child("Ted_Geschlecht");
        static constexpr char16_t Gueltig[] = u"mwfMWF";
        static constexpr char16_t Ungueltig[] = u"x1 ";
        text = wurf < 80 ? QChar(Gueltig[m_zufall.bounded(int(std::size(Gueltig)) - 1)])
                         : QChar(Ungueltig[m_zufall.bounded(int(std::size(Ungueltig)) - 1)]);
        break;
    }
    }
    merken(QStringLiteral("fill %1 \"%2\"").arg(feld->objectName(), text));
    // Tabbing in selects the whole entry; typing replaces it, Delete empties it.
    feld->setFocus(Qt::TabFocusReason);
    if (text.isEmpty())
        QTest::keyClick(feld, Qt::Key_Delete);
    else
        QTest::keyClicks(feld, text);
    if (m_zufall.bounded(2)) {
        merken(QStringLiteral("key Tab -> %1").arg(feld->objectName()));
        QTest::keyClick(feld, Qt::Key_Tab);
    }
}

// Moves the focus with the mouse to one of the four boxes.
void TestMonkey::hineinklicken()
{
    static constexpr const char *Felder[] = {"MaE_Gewicht", "Ted_Groesse", "Ted_Alter",
                                             "Ted_Geschlecht"};
    QWidget *feld = m_fenster.child(Felder[m_zufall.bounded(int(std::size(Felder)))]);
    const QPoint punkt(int(m_zufall.bounded(1, feld->width() - 1)),
                       int(m_zufall.bounded(1, feld->height() - 1)));
    merken(
        QStringLiteral("mouse %1 (%2,%3)").arg(feld->objectName()).arg(punkt.x()).arg(punkt.y()));
    QTest::mouseClick(feld, Qt::LeftButton, {}, punkt);
}

void TestMonkey::mausklick(QPushButton *knopf)
{
    merken(QStringLiteral("click %1").arg(knopf->objectName()));
    klicken(knopf, [knopf] { QTest::mouseClick(knopf, Qt::LeftButton); });
}

// Presses a button and keeps the books: a calculate run is on the stack until
// its handler returns; a clear empties both labels.
void TestMonkey::klicken(QPushButton *knopf, const std::function<void()> &druecken)
{
    if (knopf != m_fenster.child<QPushButton>("Btn_BMIBerechnen")) {
        const bool loeschen = knopf == m_fenster.child<QPushButton>("Btn_Loeschen");
        if (knopf == m_fenster.child<QPushButton>("Btn_About"))
            ++m_hilfen;
        druecken();
        if (loeschen) {
            m_anzeige = {};
            if (anzeige() != m_anzeige)
                verstoss(QStringLiteral("clear left %1").arg(Beschreibung(anzeige())));
        }
        return;
    }

    m_laeufe.append({false, m_toene});
    m_hoechsteTiefe = std::max(m_hoechsteTiefe, int(m_laeufe.size()));
    ++m_gedrueckt;
    druecken();
    const Lauf lauf = m_laeufe.takeLast();
    laufPruefen(lauf);
    // A tone in the inner run outlasted the outer tone: that wait is over.
    if (!m_tonBudget.isEmpty() && m_toene != lauf.toeneVorher)
        m_tonBudget.last() = 0;
}

void TestMonkey::schliessen(Schliessart art)
{
    m_geschlossen = true;
    m_laeuft = false;
    m_logBeimSchliessen = m_log.size();
    if (art == Schliessart::Endeknopf) {
        merken(QStringLiteral("click Btn_Ende during a tone"));
        m_fenster.click("Btn_Ende");
    } else {
        merken(QStringLiteral("close the window during a tone"));
        m_fenster.window()->close();
    }
}

// As a user: OK on every message box, never Abort on the error report, and
// the help window's own button.
void TestMonkey::dialogSchliessen(QWidget *dialog)
{
    if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
        const bool fehler = box->objectName() == Fehlerbericht;
        m_log << logEntry(box);
        merken(QStringLiteral("%1 \"%2\" closed with OK")
                   .arg(fehler ? QStringLiteral("error report") : QStringLiteral("message"),
                        box->text().section(u'\n', 0, 0)));
        if (fehler) {
            ++m_fehlerberichte;
            // Only an empty height or age box can fail to convert.
            const QString grund = box->text().section(u'\n', 0, 0);
            if (grund != LeereGroesse && grund != LeeresAlter)
                verstoss(QStringLiteral("unexpected error report: ") + box->text());
            if (m_laeufe.isEmpty())
                verstoss(QStringLiteral("error report outside a calculation: ") + box->text());
            else
                m_laeufe.last().fehler = true;
        } else {
            ++m_meldungen;
            if (box->objectName() != Meldungsfenster)
                verstoss(QStringLiteral("unknown message box: ") + box->text());
        }
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        if (!ok) {
            verstoss(QStringLiteral("message box without OK: ") + box->text());
            box->done(QMessageBox::Ok);
            return;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        return;
    }

    m_log << QStringLiteral("dialog ") + dialog->windowTitle();
    const bool hilfe = dialog->windowTitle() == Hilfetitel;
    if (hilfe)
        merken(QStringLiteral("help window closed with Btn_Zurueck"));
    if (!hilfe || !pressBack(dialog)) {
        verstoss(QStringLiteral("unexpected dialog \"%1\"").arg(dialog->windowTitle()));
        dialog->close();
    }
}

void TestMonkey::tonBegonnen()
{
    ++m_toene;
    int budget = 0;
    if (m_skript)
        budget = 1;
    else if (m_laeuft)
        budget = int(m_zufall.bounded(HoechstesTonBudget + 1));
    m_tonBudget.append(budget);
}

void TestMonkey::tonBeendet()
{
    if (m_tonBudget.isEmpty()) {
        verstoss(QStringLiteral("a tone stopped that never started"));
        return;
    }
    m_tonBudget.removeLast();
}

// Right after a calculate run returns, before any other event: a run that
// neither raised a flag nor ended in an error report has just shown the result
// of the committed entries; any other run left the labels as they were.
void TestMonkey::laufPruefen(const Lauf &lauf)
{
    const Anzeige ist = anzeige();
    if (lauf.fehler || Eingabefehler()) {
        if (ist != m_anzeige)
            verstoss(QStringLiteral("a run without a result changed the labels to %1, expected %2")
                         .arg(Beschreibung(ist), Beschreibung(m_anzeige)));
        return;
    }

    ++m_berechnet;
    Anzeige soll = m_anzeige;
    // The text alone, without the notes anzeige() adds to what is wrong with the label.
    soll.bmi = m_fenster.child<platform::ColorLabel>("Lbl_BMI")->text();
    if (const QString abweichung = bmiAbweichung(soll.bmi); !abweichung.isEmpty())
        verstoss(abweichung);
    if (const std::optional<Kategorie> k = Einstufen(BMI_Wert, Alter, Geschlecht)) {
        if (IstKategorie(*k))
            ++m_kategorien[std::size_t(*k)];
        soll.farbe = KategorieFarbe(*k);
        soll.art = KategorieText(*k);
    }
    if (ist != soll)
        verstoss(QStringLiteral("after a calculation (weight %1, height %2, age %3, sex '%4') "
                                "the labels show %5, expected %6")
                     .arg(Gewicht)
                     .arg(double(Groesse))
                     .arg(Alter)
                     .arg(Geschlecht)
                     .arg(Beschreibung(ist), Beschreibung(soll)));
    m_anzeige = soll;
}

// What is wrong with the result SHOWN against the weight and height in the boxes, by the test's
// own arithmetic: the BMI in one decimal with the comma of the fixture's German desktop, no
// further from the exact quotient than rounding and single precision take it. Empty when right.
QString TestMonkey::bmiAbweichung(const QString &gezeigt) const
{
    QString gewichtText =
        m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText().remove(u' ');
    const double gewicht = gewichtText.replace(u',', u'.').toDouble();
    const double meter = m_fenster.child<QLineEdit>("Ted_Groesse")->text().toDouble() / 100;
    const double genau = gewicht / (meter * meter);

    static const QRegularExpression EineStelle(QStringLiteral("^[0-9]+,[0-9]$"));
    bool zahl = false;
    const double wert = QString(gezeigt).replace(u',', u'.').toDouble(&zahl);
    if (EineStelle.match(gezeigt).hasMatch() && zahl && std::abs(wert - genau) <= 0.05 + 1e-3)
        return {};
    return QStringLiteral("the BMI shows \"%1\" but weight %2 kg and height %3 m give %4")
        .arg(gezeigt)
        .arg(gewicht)
        .arg(meter)
        .arg(genau, 0, 'g', 9);
}

// What holds after every action.
void TestMonkey::zustandPruefen()
{
    if (m_geschlossen)
        return;
    const QString gewicht =
        m_fenster.child<platform::MaskedWeightEdit>("MaE_Gewicht")->weightText();
    if (gewicht.size() != 5 || gewicht.at(3) != u',')
        verstoss(QStringLiteral("weight box reads \"%1\"").arg(gewicht));
    if (anzeige() != m_anzeige)
        verstoss(QStringLiteral("labels show %1, expected %2")
                     .arg(Beschreibung(anzeige()), Beschreibung(m_anzeige)));
    if (!m_fenster.window()->isVisible())
        verstoss(QStringLiteral("the window closed"));
    if (m_angekommen + m_laeufe.size() != m_gedrueckt)
        verstoss(QStringLiteral("%1 calculate runs for %2 presses")
                     .arg(m_angekommen + m_laeufe.size())
                     .arg(m_gedrueckt));
}

Anzeige TestMonkey::anzeige()
{
    auto *bmi = m_fenster.child<platform::ColorLabel>("Lbl_BMI");
    auto *art = m_fenster.child<platform::ColorLabel>("Lbl_Art");
    Anzeige a{bmi->text(), art->color(), art->text()};
    // A label that has a colour paints it; one without shows the window behind.
    const bool gefuellt = art->autoFillBackground();
    if (gefuellt != (a.farbe != platform::KeineFarbe) ||
        (gefuellt && art->palette().color(QPalette::Window) != platform::toQColor(a.farbe)))
        a.art += QStringLiteral(" [background does not match]");
    if (bmi->color() != platform::Weiss)
        a.bmi += QStringLiteral(" [not white]");
    return a;
}

void TestMonkey::verstoss(const QString &was)
{
    if (!m_verstoss.isEmpty())
        return;
    m_verstoss = QStringLiteral("%1\nseed %2, action %3, depth %4; the last actions:\n  %5")
                     .arg(was)
                     .arg(m_saat)
                     .arg(m_aktionen)
                     .arg(m_laeufe.size())
                     .arg(m_verlauf.join(QStringLiteral("\n  ")));
    qWarning().noquote() << m_verstoss;
    m_laeuft = false;
}

void TestMonkey::merken(const QString &was)
{
    m_verlauf << QStringLiteral("#%1 depth %2: %3").arg(m_aktionen).arg(m_laeufe.size()).arg(was);
    if (m_verlauf.size() > 30)
        m_verlauf.removeFirst();
}

void TestMonkey::affentest()
{
    anzeigen();
    QElapsedTimer uhr;
    uhr.start();

    m_laeuft = true;
    const bool fertig = laufen(240'000);
    qInfo("%d actions in %lld ms: %d calculate presses (%d showed a result, deepest nesting %d), "
          "%d tones (%d stops found the tone ended by a nested one), %d messages, "
          "%d error reports, %d help windows",
          m_aktionen, qint64(uhr.elapsed()), m_gedrueckt, m_berechnet, m_hoechsteTiefe, m_toene,
          m_ton->stummeStopps, m_meldungen, m_fehlerberichte, m_hilfen);
    QStringList kategorien;
    for (std::size_t k = 1; k < m_kategorien.size(); ++k)
        kategorien << QStringLiteral("%1: %2").arg(k).arg(m_kategorien[k]);
    qInfo("results per category %s", qPrintable(kategorien.join(QStringLiteral(", "))));
    QVERIFY2(m_verstoss.isEmpty(), qPrintable(m_verstoss.section(u'\n', 0, 0)));
    QVERIFY2(fertig, "the monkey did not finish in time");
    QVERIFY(m_aktionen >= m_ziel);
    QCOMPARE(m_angekommen, m_gedrueckt);
    // Guards against a monkey that idles: it must have reached what it is for.
    QVERIFY(m_berechnet > 0);
    QVERIFY(m_hoechsteTiefe >= 2);

    // Still usable: a plain calculation works as on a fresh window.
    QVERIFY(m_fenster.window()->isVisible());
    m_fenster.window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_fenster.window()));
    mausklick(m_fenster.child<QPushButton>("Btn_Loeschen"));
    const qsizetype vorher = m_log.size();
    m_fenster.enter({u"80,0"_s, u"180"_s, u"30"_s, u"m"_s});
    klicken(m_fenster.child<QPushButton>("Btn_BMIBerechnen"),
            [this] { m_fenster.click("Btn_BMIBerechnen"); });
    QVERIFY2(m_verstoss.isEmpty(), qPrintable(m_verstoss.section(u'\n', 0, 0)));
    QVERIFY2(m_log.size() == vorher, qPrintable(m_log.mid(vorher).join(QStringLiteral(" | "))));
    QCOMPARE(m_fenster.child<QLabel>("Lbl_BMI")->text(), QStringLiteral("24,7"));
    QCOMPARE(m_fenster.child<QLabel>("Lbl_Art")->text(), QStringLiteral("Normalgewicht"));

    // Quit only now, at the very end.
    m_fenster.click("Btn_Ende");
    QVERIFY(!m_fenster.window()->isVisible());
    QVERIFY(platform::ShutdownFlag::isSet());
}

void TestMonkey::schliessenWaehrendTon_data()
{
    QTest::addColumn<Eingaben>("werte");
    QTest::addColumn<int>("tiefe"); // 0: the random monkey decides
    QTest::addColumn<bool>("endeknopf");

    QTest::newRow("first tone, the rest valid")
        << Eingaben{u"0"_s, u"180"_s, u"30"_s, u"m"_s} << 1 << false;
    QTest::newRow("quit button in the first tone")
        << Eingaben{u"0"_s, u"180"_s, u"30"_s, u"m"_s} << 1 << true;
    QTest::newRow("third nested tone, every entry wrong")
        << Eingaben{u"0"_s, u"99"_s, u"5"_s, u"x"_s} << 3 << false;
    QTest::newRow("quit button in the third nested tone")
        << Eingaben{u"0"_s, u"99"_s, u"5"_s, u"x"_s} << 3 << true;
    QTest::newRow("height still empty") << Eingaben{u"0"_s, u""_s, u"30"_s, u"m"_s} << 1 << false;
    QTest::newRow("random monkey") << Eingaben{} << 0 << false;
}

void TestMonkey::schliessenWaehrendTon()
{
    QFETCH(Eingaben, werte);
    QFETCH(int, tiefe);
    QFETCH(bool, endeknopf);
    anzeigen();

    if (tiefe == 0) {
        // Closes in the first tone after a random number of actions.
        m_schliessenAb = int(m_zufall.bounded(20, 300));
        m_ziel = 2000;
        m_laeuft = true;
        QVERIFY(laufen(120'000));
        QVERIFY2(m_geschlossen, "the monkey never got to close the window in a tone");
    } else {
        m_fenster.enter(werte);
        m_laeuft = true;
        // In each tone one more press, until the deepest tone, where the window closes.
        m_skript = [this, tiefe, endeknopf] {
            if (m_geschlossen)
                return;
            if (m_laeufe.size() < tiefe)
                mausklick(m_fenster.child<QPushButton>("Btn_BMIBerechnen"));
            else
                schliessen(endeknopf ? Schliessart::Endeknopf : Schliessart::Fenster);
        };
        for (QTimer &t : m_takte)
            t.start();
        mausklick(m_fenster.child<QPushButton>("Btn_BMIBerechnen"));
        QVERIFY(m_geschlossen);
        QCOMPARE(m_hoechsteTiefe, tiefe);
    }
    for (QTimer &t : m_takte)
        t.stop();

    QVERIFY2(m_verstoss.isEmpty(), qPrintable(m_verstoss.section(u'\n', 0, 0)));
    QVERIFY(m_laeufe.isEmpty());
    QVERIFY(!m_ton->playing());
    QVERIFY(!m_fenster.window()->isVisible());
    QVERIFY(platform::ShutdownFlag::isSet());
    QVERIFY2(m_takteNachSchluss <= HoechsteTakteNachSchluss,
             qPrintable(QStringLiteral("a wait went on after the window closed (%1 ticks)")
                            .arg(m_takteNachSchluss)));

    // The rest of each run still goes through its checks, but nothing is
    // heard or shown once the window is gone.
    QCOMPARE(m_log.mid(m_logBeimSchliessen), Protokoll{});
}

BMI_TEST_MAIN(TestMonkey)
#include "tst_monkey.moc"

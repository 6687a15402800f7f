#include "u_hilfe.h"

#include "platform/linebreaks.h"
#ifdef Q_OS_WIN
#include "platform/fileversion.h"
#endif
#include "platform/screen.h"
#include "u_start.h"
#include "version.h"

#include <QLabel>
#include <QPushButton>

namespace {

struct Entwurf {
    static constexpr QSize Fenster{409, 183};
    static constexpr QPoint FensterPlatz{1231, 367};
    static constexpr QRect Btn_Zurueck{320, 144, 75, 25};
    static constexpr QPoint Lbl_Link{8, 8};
    static constexpr QPoint Lbl_Copyright{8, 56};
    static constexpr QPoint Lbl_Kontakt{8, 72};
    static constexpr QPoint Lbl_Lizenz{8, 112};
    static constexpr QPoint Lbl_Version{8, 154};
};

const QString Fenstertitel = QStringLiteral("BMI - HIlfe");
const QString Copyright = QStringLiteral("© 2026 The BMI calculator authors");
const QString Kontakt = QStringLiteral("https://example.org/bmi\rbmi@example.org");
const QString Versionsvorsatz = QStringLiteral("Ver: ");

QLabel *Beschriftung(QLabel *label, const char *name, const QPoint &platz)
{
    label->setObjectName(QLatin1String(name));
    label->move(platz);
    return label;
}

void SetzeText(QLabel *label, const QString &text)
{
    label->setText(platform::withLineFeeds(text));
    label->adjustSize(); // grows with its text
}

} // namespace

QString Versionstext(quint32 hoch, quint32 niedrig)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(hoch >> 16)
        .arg(hoch & 0xFFFF)
        .arg(niedrig >> 16)
        .arg(niedrig & 0xFFFF);
}

QString Versionsnummer()
{
#ifdef Q_OS_WIN
    // What Explorer shows under the file's properties. A copy stripped of its version block
    // still names the version it was built as.
    if (const auto version = platform::FileVersion::ofRunningProgram())
        return Versionstext(version->mostSignificant, version->leastSignificant);
#endif
    return Versionstext(DateiVersionMS, DateiVersionLS);
}

TF_Hilfe::TF_Hilfe(QWidget *parent)
    : QDialog(parent)
    , Btn_Zurueck(new QPushButton(this))
    , Lbl_Link(Beschriftung(new QLabel(this), "Lbl_Link", Entwurf::Lbl_Link))
    , Lbl_Copyright(Beschriftung(new QLabel(this), "Lbl_Copyright", Entwurf::Lbl_Copyright))
    , Lbl_Kontakt(Beschriftung(new QLabel(this), "Lbl_Kontakt", Entwurf::Lbl_Kontakt))
    , Lbl_Lizenz(Beschriftung(new QLabel(this), "Lbl_Lizenz", Entwurf::Lbl_Lizenz))
    , Lbl_Version(Beschriftung(new QLabel(this), "Lbl_Version", Entwurf::Lbl_Version))
{
    setObjectName(QStringLiteral("F_Hilfe"));
    setWindowTitle(Fenstertitel);
    // The thin border of a fixed-size window on Windows; elsewhere Qt ignores the hint.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(Entwurf::Fenster);

    Btn_Zurueck->setObjectName(QStringLiteral("Btn_Zurueck"));
    Btn_Zurueck->setGeometry(Entwurf::Btn_Zurueck);
    Btn_Zurueck->setAutoDefault(false);
    // So that the address can be copied into a browser.
    Lbl_Link->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Lbl_Version->hide();

    connect(Btn_Zurueck, &QPushButton::clicked, this, &TF_Hilfe::Btn_ZurueckClick);

    platform::Screen::placeWindow(this, Entwurf::FensterPlatz);
    FormCreate();
}

void TF_Hilfe::FormCreate()
{
    SetzeText(Lbl_Link, Texte.Txt_Info);
    SetzeText(Lbl_Copyright, Copyright);
    SetzeText(Lbl_Kontakt, Kontakt);
    SetzeText(Lbl_Lizenz, Texte.Txt_Lizenz);
    Lbl_Version->show();
    SetzeText(Lbl_Version, Versionsvorsatz + Versionsnummer());
    Btn_Zurueck->setText(Texte.Txt_Zurueck);
}

void TF_Hilfe::Btn_ZurueckClick()
{
    reject();
}

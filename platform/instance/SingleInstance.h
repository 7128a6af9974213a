// The single-instance channel: a second start hands its command text to the running instance
// over a local socket that only the same user can reach, and then ends.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // `name` names the program ("Trimvale"). The socket lives in the user's runtime folder
    // ($XDG_RUNTIME_DIR), or else in a folder of /tmp made for this user with access for the
    // user alone.
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Hands `text` to the running instance and waits for its receipt. True when an instance
    // took it: this process should then end. False when none runs (or none answered in time).
    bool sendToRunning(const QString &text, int timeoutMs = 3000);

    // Starts answering later starts; a socket left by an instance that died is replaced.
    // False when the channel cannot be set up safely.
    bool listen();

    enum class Outcome {
        HandedOver,  // a running instance took `text`: end this process
        Listening,   // this is the first instance and now answers later starts
        NoChannel,   // no safe channel could be set up: run alone
    };
    // The start-up step: hand `text` to a running instance, or become the one that answers.
    // Two instances started at the same moment settle on one listener.
    Outcome claim(const QString &text, int timeoutMs = 3000);

    // Full path of the socket; empty when no safe folder exists.
    QString socketPath() const { return m_path; }

signals:
    // A later start's command text; empty when it only asks to bring the window forward.
    void commandReceived(const QString &text);

private:
    void accept();
    void readFrom(QLocalSocket *socket);

    QString m_path;
    QLocalServer *m_server = nullptr;
};

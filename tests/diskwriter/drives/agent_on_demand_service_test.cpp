// A window started from a terminal leaves the password to the desktop's
// agent: its own text agent starts only where the disk service found no
// agent to ask, and then the service is asked once more; it starts on the
// thread the service lives in, and a request cancelled meanwhile does not
// wait for it.

#include "diskwriter/drives/agent_on_demand_service.h"
#include "fake_drive_service.h"

#include <QList>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

Q_DECLARE_METATYPE(ServiceAnswer)

namespace {

const QByteArray device = "/dev/fd-test";

// A service whose opens and unmounts answer `answers` in turn, the last
// one again once they run out.
std::shared_ptr<FakeDriveService> answering(const QList<ServiceAnswer>& answers, std::atomic_int& requests)
{
    auto service = std::make_shared<FakeDriveService>();
    auto next = [answers, &requests] { return answers.at(std::min(int(requests++), int(answers.size()) - 1)); };
    service->onOpen = [next](const QByteArray&) {
        ServiceOpen opened;
        opened.answer = next();
        return opened;
    };
    service->onUnmount = [service = service.get(), next] { service->unmountAnswer.answer = next(); };
    return service;
}

} // namespace

class AgentOnDemandServiceTest : public QObject {
    Q_OBJECT

private slots:
    void agentOnlyWhereNoneAsks_data()
    {
        QTest::addColumn<bool>("unmount");
        QTest::addColumn<QList<ServiceAnswer>>("answers");
        QTest::addColumn<bool>("agentRuns");
        QTest::addColumn<int>("starts");
        QTest::addColumn<int>("requests");
        QTest::addColumn<ServiceAnswer>("answer");
        const QList<ServiceAnswer> noAgentThenDone{ServiceAnswer::NoAgent, ServiceAnswer::Done};
        QTest::newRow("the desktop's agent asked")
            << false << QList{ServiceAnswer::Done} << true << 0 << 1 << ServiceAnswer::Done;
        QTest::newRow("refused by the policy")
            << false << QList{ServiceAnswer::NotAllowed} << true << 0 << 1 << ServiceAnswer::NotAllowed;
        QTest::newRow("password not accepted")
            << false << QList{ServiceAnswer::NotAccepted} << true << 0 << 1 << ServiceAnswer::NotAccepted;
        QTest::newRow("no agent: ours asks") << false << noAgentThenDone << true << 1 << 2 << ServiceAnswer::Done;
        QTest::newRow("no agent, ours does not start")
            << false << noAgentThenDone << false << 1 << 1 << ServiceAnswer::NoAgent;
        QTest::newRow("unmount, no agent: ours asks")
            << true << noAgentThenDone << true << 1 << 2 << ServiceAnswer::Done;
        QTest::newRow("unmount, the desktop's agent asked")
            << true << QList{ServiceAnswer::Done} << true << 0 << 1 << ServiceAnswer::Done;
    }
    void agentOnlyWhereNoneAsks()
    {
        QFETCH(bool, unmount);
        QFETCH(QList<ServiceAnswer>, answers);
        QFETCH(bool, agentRuns);
        QFETCH(int, starts);
        QFETCH(int, requests);
        QFETCH(ServiceAnswer, answer);
        std::atomic_int asked{0};
        int started = 0;
        AgentOnDemandService service(answering(answers, asked), [&] {
            ++started;
            return agentRuns;
        });
        const ServiceAnswer got =
            unmount ? service.unmountAll(device, {}).answer : service.openForWriting(device, {}).answer;
        QCOMPARE(got, answer);
        QCOMPARE(started, starts);
        QCOMPARE(asked.load(), requests);
    }

    // One agent for the run: a second request that finds no agent either
    // asks again with the agent that runs, and a failed start is not tried
    // again.
    void agentStartsOnce_data()
    {
        QTest::addColumn<bool>("agentRuns");
        QTest::addColumn<int>("requests");
        QTest::newRow("agent runs") << true << 4;
        QTest::newRow("agent failed") << false << 2;
    }
    void agentStartsOnce()
    {
        QFETCH(bool, agentRuns);
        QFETCH(int, requests);
        std::atomic_int asked{0};
        int started = 0;
        AgentOnDemandService service(answering({ServiceAnswer::NoAgent}, asked), [&] {
            ++started;
            return agentRuns;
        });
        QCOMPARE(service.openForWriting(device, {}).answer, ServiceAnswer::NoAgent);
        QCOMPARE(service.unmountAll(device, {}).answer, ServiceAnswer::NoAgent);
        QCOMPARE(started, 1);
        QCOMPARE(asked.load(), requests);
    }

    // The writing thread asks; the agent starts on the main thread.
    void agentStartsOnTheServicesThread()
    {
        std::atomic_int asked{0};
        QThread* startedOn = nullptr;
        AgentOnDemandService service(answering({ServiceAnswer::NoAgent, ServiceAnswer::Done}, asked), [&] {
            startedOn = QThread::currentThread();
            return true;
        });
        std::atomic_bool finished{false};
        ServiceAnswer answer = ServiceAnswer::Failed;
        std::thread writing([&] {
            answer = service.openForWriting(device, {}).answer;
            finished = true;
        });
        const bool answered = QTest::qWaitFor([&] { return finished.load(); }, 60000);
        writing.join();
        QVERIFY(answered);
        QCOMPARE(answer, ServiceAnswer::Done);
        QCOMPARE(startedOn, QThread::currentThread());
        QCOMPARE(asked.load(), 2);
    }

    // Cancel while the main thread is busy (ending the run, say): the
    // request gives up at once rather than wait for the agent.
    void cancelledRequestDoesNotWaitForTheAgent()
    {
        std::atomic_int asked{0};
        int started = 0;
        AgentOnDemandService service(answering({ServiceAnswer::NoAgent, ServiceAnswer::Done}, asked), [&] {
            ++started;
            return true;
        });
        std::atomic_bool cancel{false};
        ServiceWait wait;
        wait.cancel = &cancel;
        std::atomic_bool finished{false};
        ServiceAnswer answer = ServiceAnswer::Failed;
        std::thread writing([&] {
            answer = service.openForWriting(device, wait).answer;
            finished = true;
        });
        // The main thread processes no events until the request has come.
        while (asked.load() == 0)
            QThread::yieldCurrentThread();
        cancel = true;
        writing.join();
        QVERIFY(finished.load());
        QCOMPARE(answer, ServiceAnswer::NoAgent);
        QCOMPARE(asked.load(), 1);
        // Nor does an agent start later that nobody needs.
        QCoreApplication::processEvents();
        QCOMPARE(started, 0);
    }
};

QTEST_GUILESS_MAIN(AgentOnDemandServiceTest)
#include "agent_on_demand_service_test.moc"

#include "platform/keychain/SecretServiceKeychain.h"

#include "platform/log/UnifiedLog.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace zorel::platform {
namespace {

const Logger& log() {
  static const Logger logger("com.tolqa.zorel2", "Keychain");
  return logger;
}

struct JobOutcome {
  std::int32_t status = KeychainStatus::success;
  std::optional<KeychainBytes> data;
};

std::int32_t statusFor(QKeychain::Error error) {
  switch (error) {
    case QKeychain::NoError: return KeychainStatus::success;
    case QKeychain::EntryNotFound: return KeychainStatus::itemNotFound;
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied: return KeychainStatus::interactionNotAllowed;
    case QKeychain::NoBackendAvailable: return KeychainStatus::notAvailable;
    case QKeychain::NotImplemented: return KeychainStatus::unimplemented;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError: return KeychainStatus::ioError;
  }
  return KeychainStatus::ioError;
}

// One answer handed from the main thread to a waiting caller; shared so a
// caller that gave up (timeout) leaves nothing dangling.
struct Rendezvous {
  std::mutex mutex;  // guards done, outcome
  std::condition_variable cv;
  bool done = false;
  JobOutcome outcome;
};

// Starts a job on the main thread; `finish` receives the job once it ended.
using StartJob = std::function<void(std::function<void(JobOutcome)> deliver)>;

JobOutcome runJob(const StartJob& start, std::chrono::milliseconds timeout) {
  auto* app = QCoreApplication::instance();
  if (!app) {
    log().error("No application object: the secret store cannot be reached");
    return {KeychainStatus::notAvailable, std::nullopt};
  }
  if (QThread::currentThread() == app->thread()) {
    JobOutcome result;
    QEventLoop loop;
    bool finished = false;
    start([&](JobOutcome o) {
      result = std::move(o);
      finished = true;
      loop.quit();
    });
    if (!finished) loop.exec();
    return result;
  }
  auto rv = std::make_shared<Rendezvous>();
  QMetaObject::invokeMethod(
      app,
      [start, rv] {
        start([rv](JobOutcome o) {
          {
            std::lock_guard lock(rv->mutex);
            rv->outcome = std::move(o);
            rv->done = true;
          }
          rv->cv.notify_all();
        });
      },
      Qt::QueuedConnection);
  std::unique_lock lock(rv->mutex);
  if (!rv->cv.wait_for(lock, timeout, [&] { return rv->done; })) {
    log().error("The secret store did not answer in time");
    return {KeychainStatus::timedOut, std::nullopt};
  }
  return std::move(rv->outcome);
}

void logFailure(const char* what, QKeychain::Job* job) {
  // The error text names the failure, never the secret.
  log().error(std::string(what) + " failed: " + job->errorString().toStdString());
}

template <class JobT>
JobT* makeJob(const std::string& service, const std::string& account) {
  auto* job = new JobT(QString::fromStdString(service));
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  job->setKey(QString::fromStdString(account));
  return job;
}

}  // namespace

SecretServiceKeychain::SecretServiceKeychain(std::string service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

KeychainItems::ReadResult SecretServiceKeychain::read(const std::string& account) {
  auto service = service_;
  auto out = runJob(
      [service, account](std::function<void(JobOutcome)> deliver) {
        auto* job = makeJob<QKeychain::ReadPasswordJob>(service, account);
        QObject::connect(job, &QKeychain::Job::finished, [deliver](QKeychain::Job* j) {
          auto* rj = static_cast<QKeychain::ReadPasswordJob*>(j);
          JobOutcome o;
          o.status = statusFor(j->error());
          if (o.status == KeychainStatus::success) {
            QByteArray bytes = rj->binaryData();
            o.data = KeychainBytes(bytes.begin(), bytes.end());
          } else if (o.status != KeychainStatus::itemNotFound) {
            logFailure("Reading a secret", j);
          }
          deliver(std::move(o));
        });
        job->start();
      },
      timeout_);
  return {out.status, std::move(out.data)};
}

std::int32_t SecretServiceKeychain::add(const std::string& account, const KeychainBytes& data) {
  auto existing = read(account);
  if (existing.status == KeychainStatus::success) return KeychainStatus::duplicateItem;
  if (existing.status != KeychainStatus::itemNotFound) return existing.status;
  auto service = service_;
  return runJob(
             [service, account, data](std::function<void(JobOutcome)> deliver) {
               auto* job = makeJob<QKeychain::WritePasswordJob>(service, account);
               job->setBinaryData(QByteArray(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size())));
               QObject::connect(job, &QKeychain::Job::finished, [deliver](QKeychain::Job* j) {
                 JobOutcome o{statusFor(j->error()), std::nullopt};
                 if (o.status != KeychainStatus::success) logFailure("Saving a secret", j);
                 deliver(std::move(o));
               });
               job->start();
             },
             timeout_)
      .status;
}

std::int32_t SecretServiceKeychain::update(const std::string& account, const KeychainBytes& data) {
  // The Secret Service has no update-only call: check that the item exists,
  // then overwrite it. Callers serialise their operations per account.
  auto existing = read(account);
  if (existing.status != KeychainStatus::success) return existing.status;
  auto service = service_;
  return runJob(
             [service, account, data](std::function<void(JobOutcome)> deliver) {
               auto* job = makeJob<QKeychain::WritePasswordJob>(service, account);
               job->setBinaryData(QByteArray(reinterpret_cast<const char*>(data.data()),
                                             static_cast<qsizetype>(data.size())));
               QObject::connect(job, &QKeychain::Job::finished, [deliver](QKeychain::Job* j) {
                 JobOutcome o{statusFor(j->error()), std::nullopt};
                 if (o.status != KeychainStatus::success) logFailure("Updating a secret", j);
                 deliver(std::move(o));
               });
               job->start();
             },
             timeout_)
      .status;
}

std::int32_t SecretServiceKeychain::remove(const std::string& account) {
  auto existing = read(account);
  if (existing.status != KeychainStatus::success) return existing.status;
  auto service = service_;
  return runJob(
             [service, account](std::function<void(JobOutcome)> deliver) {
               auto* job = makeJob<QKeychain::DeletePasswordJob>(service, account);
               QObject::connect(job, &QKeychain::Job::finished, [deliver](QKeychain::Job* j) {
                 JobOutcome o{statusFor(j->error()), std::nullopt};
                 if (o.status != KeychainStatus::success && o.status != KeychainStatus::itemNotFound)
                   logFailure("Deleting a secret", j);
                 deliver(std::move(o));
               });
               job->start();
             },
             timeout_)
      .status;
}

}  // namespace zorel::platform

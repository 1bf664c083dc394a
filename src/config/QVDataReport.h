// The usage reporter, reduced to the one call the server-list manager makes: after a server
// list with monitoring servers has been loaded, the reporter refreshes its sampling
// configuration. The reporter itself (queue, sampling, uploads) replaces this declaration;
// until then the call does nothing.
//
// One instance per process, created on first use; safe from any thread.
#ifndef QUORVEX_QVDATAREPORT_H
#define QUORVEX_QVDATAREPORT_H

namespace quorvex {

class QVDataReport {
 public:
  static QVDataReport* get_instance();

  // Refreshes the sampling configuration from the monitoring server.
  void fetchConfigInfo();

  QVDataReport(const QVDataReport&) = delete;
  QVDataReport& operator=(const QVDataReport&) = delete;

 private:
  QVDataReport() = default;
};

}  // namespace quorvex

#endif  // QUORVEX_QVDATAREPORT_H

// node:worker_threads — the main thread's view; workers are not available.
(() => {
  "use strict";
  const refuse = () => {
    throw Object.assign(new Error("node:worker_threads workers are not available in qv"), { code: "ERR_FEATURE_UNAVAILABLE_ON_PLATFORM" });
  };
  class Worker {
    constructor() {
      refuse();
    }
  }
  return {
    isMainThread: true,
    parentPort: null,
    workerData: null,
    threadId: 0,
    resourceLimits: {},
    SHARE_ENV: Symbol("nodejs.worker_threads.SHARE_ENV"),
    Worker,
    MessageChannel: globalThis.MessageChannel ?? refuse,
    MessagePort: globalThis.MessagePort ?? refuse,
    BroadcastChannel: globalThis.BroadcastChannel ?? refuse,
    markAsUntransferable() {},
    moveMessagePortToContext: refuse,
    receiveMessageOnPort: () => undefined,
    getEnvironmentData: () => undefined,
    setEnvironmentData() {},
  };
});

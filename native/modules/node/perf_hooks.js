// node:perf_hooks — performance (the clock Node's has, its marks and
// measures) and monitorEventLoopDelay's shape.
((natives) => {
  "use strict";
  const origin = Date.now() - Number(natives.hrtime() / 1000000n) + Number(natives.hrtime() / 1000000n);
  const start = natives.hrtime();
  const entries = [];
  const now = () => Number(natives.hrtime() - start) / 1e6;
  const performance = {
    now,
    timeOrigin: origin,
    mark(name, options) {
      const entry = { name, entryType: "mark", startTime: options?.startTime ?? now(), duration: 0, detail: options?.detail ?? null };
      entries.push(entry);
      return entry;
    },
    measure(name, startMark, endMark) {
      const find = (mark) => (typeof mark === "string" ? entries.findLast((e) => e.name === mark)?.startTime ?? 0 : mark);
      const startTime = startMark === undefined ? 0 : find(typeof startMark === "object" ? startMark.start : startMark);
      const endTime = endMark === undefined ? (typeof startMark === "object" && startMark.end !== undefined ? find(startMark.end) : now()) : find(endMark);
      const entry = { name, entryType: "measure", startTime, duration: endTime - startTime, detail: null };
      entries.push(entry);
      return entry;
    },
    getEntries: () => entries.slice(),
    getEntriesByName: (name, type) => entries.filter((e) => e.name === name && (type === undefined || e.entryType === type)),
    getEntriesByType: (type) => entries.filter((e) => e.entryType === type),
    clearMarks: (name) => removeEntries("mark", name),
    clearMeasures: (name) => removeEntries("measure", name),
    timerify: (fn) => fn,
    eventLoopUtilization: () => ({ idle: 0, active: 0, utilization: 0 }),
    toJSON: () => ({ timeOrigin: origin }),
  };
  const removeEntries = (type, name) => {
    for (let i = entries.length - 1; i >= 0; i--) if (entries[i].entryType === type && (name === undefined || entries[i].name === name)) entries.splice(i, 1);
  };
  class PerformanceObserver {
    constructor(callback) {
      this.callback = callback;
    }
    observe() {}
    disconnect() {}
    static supportedEntryTypes = ["mark", "measure"];
  }
  const monitorEventLoopDelay = () => ({ enable() {}, disable() {}, reset() {}, percentile: () => 0, min: 0, max: 0, mean: 0, stddev: 0, percentiles: new Map(), exceeds: 0 });
  return { performance, PerformanceObserver, monitorEventLoopDelay, createHistogram: monitorEventLoopDelay, constants: {} };
});

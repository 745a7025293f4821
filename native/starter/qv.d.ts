// Declarations of the runtime's built-in modules and globals.

declare module "qv:web" {
  export interface Request {
    method: string;
    path: string;
    headers: Record<string, string[]>;
    query: Record<string, string[]>;
    body: string;
    params: Record<string, string>;
  }

  export interface Reply {
    status: number;
    headers?: Record<string, string>;
    body: string;
  }

  export interface Server {
    port: number;
    close(): void;
  }

  export type Handler = (request: Request) => Reply | Promise<Reply>;

  export interface App {
    on(method: string, path: string, handler: Handler): App;
    get(path: string, handler: Handler): App;
    post(path: string, handler: Handler): App;
    handle(request: Pick<Request, "method" | "path"> & Partial<Request>): Promise<Reply>;
    listen(options?: { hostname?: string; port?: number }): Server;
  }

  export function createApp(): App;
  export function json(value: unknown, status?: number): Reply;
  export function text(body: unknown, status?: number): Reply;
}

declare module "qv:fs" {
  export function readText(path: string): string;
  export function writeText(path: string, text: string): void;
  export function readJSON<T = unknown>(path: string): T;
  export function writeJSON(path: string, value: unknown): void;
}

declare module "qv:test" {
  /** The callback form: a test that declares a parameter ends when it calls done. */
  export interface DoneCallback {
    (error?: unknown): void;
    fail(error?: unknown): void;
  }
  export type TestFunction = (() => unknown) | ((done: DoneCallback) => void);
  /** A time-out in milliseconds, or options holding one. */
  export type TestOptions = number | { timeout?: number };

  export interface Each {
    <T extends unknown[] | [unknown]>(table: readonly T[]): (title: string, fn: (...args: T) => unknown, options?: TestOptions) => void;
    <T>(table: readonly T[]): (title: string, fn: (arg: T) => unknown, options?: TestOptions) => void;
    (strings: TemplateStringsArray, ...values: unknown[]): (title: string, fn: (row: any) => unknown, options?: TestOptions) => void;
  }

  export interface Test {
    (name: string, fn: TestFunction, options?: TestOptions): void;
    (name: string, options: TestOptions, fn: TestFunction): void;
    skip: Test;
    only: Test;
    todo(name: string, fn?: TestFunction): void;
    failing(name: string, fn: TestFunction, options?: TestOptions): void;
    each: Each;
    skipIf(condition: unknown): Test;
    runIf(condition: unknown): Test;
    if(condition: unknown): Test;
  }

  export interface Describe {
    (name: string, fn: () => void): void;
    skip: Describe;
    only: Describe;
    todo(name: string, fn?: () => void): void;
    each: Each;
    skipIf(condition: unknown): Describe;
    runIf(condition: unknown): Describe;
    if(condition: unknown): Describe;
  }

  export type Hook = (fn: TestFunction, options?: TestOptions) => void;

  export interface Matchers<R> {
    toBe(expected: unknown): R;
    toEqual(expected: unknown): R;
    toStrictEqual(expected: unknown): R;
    toMatchObject(expected: object): R;
    toBeTruthy(): R;
    toBeFalsy(): R;
    toBeNull(): R;
    toBeUndefined(): R;
    toBeDefined(): R;
    toBeNaN(): R;
    toBeGreaterThan(expected: number | bigint): R;
    toBeGreaterThanOrEqual(expected: number | bigint): R;
    toBeLessThan(expected: number | bigint): R;
    toBeLessThanOrEqual(expected: number | bigint): R;
    toBeCloseTo(expected: number, digits?: number): R;
    toContain(expected: unknown): R;
    toContainEqual(expected: unknown): R;
    toHaveLength(expected: number): R;
    toHaveProperty(path: string | readonly (string | number)[], value?: unknown): R;
    toMatch(expected: string | RegExp): R;
    toBeInstanceOf(expected: Function): R;
    toBeTypeOf(expected: "string" | "number" | "bigint" | "boolean" | "symbol" | "undefined" | "object" | "function"): R;
    toThrow(expected?: string | RegExp | Function | Error | object): R;
    toThrowError(expected?: string | RegExp | Function | Error | object): R;
    toHaveBeenCalled(): R;
    toHaveBeenCalledTimes(expected: number): R;
    toHaveBeenCalledWith(...expected: unknown[]): R;
    toHaveBeenLastCalledWith(...expected: unknown[]): R;
    toHaveBeenNthCalledWith(nth: number, ...expected: unknown[]): R;
    toHaveReturned(): R;
    toHaveReturnedTimes(expected: number): R;
    toHaveReturnedWith(expected: unknown): R;
    toHaveLastReturnedWith(expected: unknown): R;
    toBeCalled(): R;
    toBeCalledTimes(expected: number): R;
    toBeCalledWith(...expected: unknown[]): R;
    lastCalledWith(...expected: unknown[]): R;
  }

  export interface Assertion extends Matchers<void> {
    not: Matchers<void>;
    resolves: Matchers<Promise<void>> & { not: Matchers<Promise<void>> };
    rejects: Matchers<Promise<void>> & { not: Matchers<Promise<void>> };
  }

  export interface AsymmetricMatchers {
    objectContaining(sample: object): any;
    arrayContaining(sample: readonly unknown[]): any;
    stringContaining(sample: string): any;
    stringMatching(sample: string | RegExp): any;
    closeTo(sample: number, digits?: number): any;
  }

  export interface MatcherResult {
    pass: boolean;
    message: () => string;
  }
  export interface MatcherContext {
    isNot: boolean;
    promise: string;
    equals(a: unknown, b: unknown): boolean;
    utils: {
      printReceived(value: unknown): string;
      printExpected(value: unknown): string;
      stringify(value: unknown): string;
      matcherHint(name: string, received?: string, expected?: string): string;
      diff(expected: unknown, received: unknown): string;
      equals(a: unknown, b: unknown): boolean;
    };
  }
  export type CustomMatcher = (this: MatcherContext, received: any, ...args: any[]) => MatcherResult | Promise<MatcherResult>;

  export interface Expect extends AsymmetricMatchers {
    <T = unknown>(actual: T): Assertion;
    not: AsymmetricMatchers;
    any(constructor: unknown): any;
    anything(): any;
    assertions(count: number): void;
    hasAssertions(): void;
    extend(matchers: Record<string, CustomMatcher>): void;
    addEqualityTesters(testers: ((a: unknown, b: unknown) => boolean | undefined)[]): void;
  }

  export type Procedure = (...args: any[]) => any;
  export interface MockResult<T> {
    type: "return" | "throw" | "incomplete";
    value: T | any;
  }
  export interface MockContext<T extends Procedure> {
    calls: Parameters<T>[];
    results: MockResult<ReturnType<T>>[];
    instances: unknown[];
    contexts: unknown[];
    invocationCallOrder: number[];
    lastCall: Parameters<T> | undefined;
  }
  export interface Mock<T extends Procedure = Procedure> {
    (...args: Parameters<T>): ReturnType<T>;
    new(...args: Parameters<T>): any;
    mock: MockContext<T>;
    getMockName(): string;
    mockName(name: string): this;
    getMockImplementation(): T | undefined;
    mockImplementation(fn: T): this;
    mockImplementationOnce(fn: T): this;
    withImplementation(fn: T, callback: () => unknown): void | Promise<void>;
    mockReturnValue(value: ReturnType<T>): this;
    mockReturnValueOnce(value: ReturnType<T>): this;
    mockResolvedValue(value: Awaited<ReturnType<T>>): this;
    mockResolvedValueOnce(value: Awaited<ReturnType<T>>): this;
    mockRejectedValue(value: unknown): this;
    mockRejectedValueOnce(value: unknown): this;
    mockReturnThis(): this;
    mockClear(): this;
    mockReset(): this;
    mockRestore(): void;
  }

  export type MethodOf<O, K extends keyof O> = O[K] extends Procedure ? O[K] : Procedure;
  export interface MockHelpers {
    fn<T extends Procedure = Procedure>(implementation?: T): Mock<T>;
    spyOn<O extends object, K extends keyof O>(object: O, method: K, accessType?: "get" | "set"): Mock<MethodOf<O, K>>;
    isMockFunction(value: unknown): value is Mock;
    mocked<T>(value: T): T;
    clearAllMocks(): this;
    resetAllMocks(): this;
    restoreAllMocks(): this;
    useFakeTimers(options?: { now?: number | Date }): this;
    useRealTimers(): this;
    isFakeTimers(): boolean;
    advanceTimersByTime(ms: number): this;
    advanceTimersToNextTimer(steps?: number): this;
    runAllTimers(): this;
    runOnlyPendingTimers(): this;
    clearAllTimers(): this;
    getTimerCount(): number;
    setSystemTime(time: number | Date): this;
    now(): number;
    /** The time-out of every test of the file that gives none. */
    setTimeout(ms: number): this;
  }

  export const test: Test;
  export const it: Test;
  export const describe: Describe;
  export const beforeAll: Hook;
  export const afterAll: Hook;
  export const beforeEach: Hook;
  export const afterEach: Hook;
  export function equal(actual: unknown, expected: unknown): void;
  export function assert(value: unknown, message?: string): asserts value;
  export function runTests(): Promise<void>;
  export const expect: Expect;
  export const mock: MockHelpers["fn"] & { restore(): void; clearAllMocks(): void };
  export const fn: MockHelpers["fn"];
  export const spyOn: MockHelpers["spyOn"];
  export const jest: MockHelpers;
  export const vi: MockHelpers;
}

// Test files written for other runners import the same module by these names.
declare module "bun:test" {
  export * from "qv:test";
}
declare module "vitest" {
  export * from "qv:test";
}
declare module "@jest/globals" {
  export * from "qv:test";
}

// In a test run the test API is global as well.
declare var describe: import("qv:test").Describe;
declare var it: import("qv:test").Test;
declare var test: import("qv:test").Test;
declare var expect: import("qv:test").Expect;
declare var beforeAll: import("qv:test").Hook;
declare var afterAll: import("qv:test").Hook;
declare var beforeEach: import("qv:test").Hook;
declare var afterEach: import("qv:test").Hook;
declare var jest: import("qv:test").MockHelpers;
declare var vi: import("qv:test").MockHelpers;

declare const QV: {
  readonly version: string;
  readonly args: readonly string[];
  readText: typeof import("qv:fs").readText;
  writeText: typeof import("qv:fs").writeText;
  listen(hostname: string, port: number, handler: import("qv:web").Handler): import("qv:web").Server;
  serve(handler: (request: Request) => Response | Promise<Response>): import("qv:web").Server;
  serve(
    options: { hostname?: string; port?: number },
    handler: (request: Request) => Response | Promise<Response>,
  ): import("qv:web").Server;
};

// The globals below are Node's too: from here on the file is left out when
// Node's declarations are given to the checker.

declare const console: {
  log(...args: any[]): void;
  info(...args: any[]): void;
  warn(...args: any[]): void;
  error(...args: any[]): void;
};

declare function setTimeout(fn: () => void, delay: number): number;
declare function clearTimeout(id: number): void;

// Web-standard globals.

type BufferSource = ArrayBufferView | ArrayBuffer;

declare class DOMException extends Error {
  constructor(message?: string, name?: string);
  readonly name: string;
  readonly message: string;
  readonly code: number;
}

declare class URLSearchParams {
  constructor(init?: string[][] | Record<string, string> | string | URLSearchParams | Iterable<[string, string]>);
  readonly size: number;
  append(name: string, value: string): void;
  delete(name: string, value?: string): void;
  get(name: string): string | null;
  getAll(name: string): string[];
  has(name: string, value?: string): boolean;
  set(name: string, value: string): void;
  sort(): void;
  forEach(callback: (value: string, key: string, parent: URLSearchParams) => void, thisArg?: any): void;
  keys(): IterableIterator<string>;
  values(): IterableIterator<string>;
  entries(): IterableIterator<[string, string]>;
  [Symbol.iterator](): IterableIterator<[string, string]>;
  toString(): string;
}

declare class URL {
  constructor(url: string | URL, base?: string | URL);
  static canParse(url: string | URL, base?: string | URL): boolean;
  static parse(url: string | URL, base?: string | URL): URL | null;
  href: string;
  readonly origin: string;
  protocol: string;
  username: string;
  password: string;
  host: string;
  hostname: string;
  port: string;
  pathname: string;
  search: string;
  readonly searchParams: URLSearchParams;
  hash: string;
  toString(): string;
  toJSON(): string;
}

declare class TextEncoder {
  readonly encoding: "utf-8";
  encode(input?: string): Uint8Array<ArrayBuffer>;
  encodeInto(source: string, destination: Uint8Array): { read: number; written: number };
}

declare class TextDecoder {
  constructor(label?: string, options?: { fatal?: boolean; ignoreBOM?: boolean });
  readonly encoding: string;
  readonly fatal: boolean;
  readonly ignoreBOM: boolean;
  decode(input?: BufferSource, options?: { stream?: boolean }): string;
}

declare function structuredClone<T = any>(value: T, options?: { transfer?: ArrayBuffer[] }): T;

declare class SubtleCrypto {
  private constructor();
  digest(algorithm: "SHA-1" | "SHA-256" | "SHA-384" | "SHA-512" | string | { name: string }, data: BufferSource): Promise<ArrayBuffer>;
}

declare class Crypto {
  private constructor();
  readonly subtle: SubtleCrypto;
  getRandomValues<T extends Int8Array | Uint8Array | Uint8ClampedArray | Int16Array | Uint16Array | Int32Array | Uint32Array | BigInt64Array | BigUint64Array>(array: T): T;
  randomUUID(): `${string}-${string}-${string}-${string}-${string}`;
}

declare const crypto: Crypto;

interface EventInit {
  bubbles?: boolean;
  cancelable?: boolean;
  composed?: boolean;
}

declare class Event {
  constructor(type: string, eventInitDict?: EventInit);
  static readonly NONE: 0;
  static readonly CAPTURING_PHASE: 1;
  static readonly AT_TARGET: 2;
  static readonly BUBBLING_PHASE: 3;
  readonly NONE: 0;
  readonly CAPTURING_PHASE: 1;
  readonly AT_TARGET: 2;
  readonly BUBBLING_PHASE: 3;
  readonly type: string;
  readonly target: EventTarget | null;
  readonly srcElement: EventTarget | null;
  readonly currentTarget: EventTarget | null;
  readonly eventPhase: number;
  readonly bubbles: boolean;
  readonly cancelable: boolean;
  readonly composed: boolean;
  readonly defaultPrevented: boolean;
  readonly isTrusted: boolean;
  readonly timeStamp: number;
  cancelBubble: boolean;
  returnValue: boolean;
  composedPath(): EventTarget[];
  stopPropagation(): void;
  stopImmediatePropagation(): void;
  preventDefault(): void;
  initEvent(type: string, bubbles?: boolean, cancelable?: boolean): void;
}

declare class CustomEvent<T = any> extends Event {
  constructor(type: string, eventInitDict?: EventInit & { detail?: T });
  readonly detail: T;
  initCustomEvent(type: string, bubbles?: boolean, cancelable?: boolean, detail?: T): void;
}

type EventListenerOrEventListenerObject = ((event: Event) => void) | { handleEvent(event: Event): void };

interface AddEventListenerOptions {
  capture?: boolean;
  once?: boolean;
  passive?: boolean;
  signal?: AbortSignal;
}

declare class EventTarget {
  addEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | AddEventListenerOptions): void;
  removeEventListener(type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | { capture?: boolean }): void;
  dispatchEvent(event: Event): boolean;
}

declare class AbortSignal extends EventTarget {
  private constructor();
  static abort(reason?: any): AbortSignal;
  static timeout(milliseconds: number): AbortSignal;
  static any(signals: Iterable<AbortSignal>): AbortSignal;
  readonly aborted: boolean;
  readonly reason: any;
  onabort: ((this: AbortSignal, event: Event) => any) | null;
  throwIfAborted(): void;
}

declare class AbortController {
  readonly signal: AbortSignal;
  abort(reason?: any): void;
}

type HeadersInit = [string, string][] | Record<string, string> | Headers | Iterable<readonly [string, string]>;
type BodyInit = string | ArrayBuffer | ArrayBufferView | URLSearchParams | Blob | FormData | ReadableStream<Uint8Array>;

declare class Headers {
  constructor(init?: HeadersInit);
  append(name: string, value: string): void;
  delete(name: string): void;
  get(name: string): string | null;
  getSetCookie(): string[];
  has(name: string): boolean;
  set(name: string, value: string): void;
  forEach(callback: (value: string, key: string, parent: Headers) => void, thisArg?: any): void;
  keys(): IterableIterator<string>;
  values(): IterableIterator<string>;
  entries(): IterableIterator<[string, string]>;
  [Symbol.iterator](): IterableIterator<[string, string]>;
}

interface Body {
  readonly body: ReadableStream<Uint8Array<ArrayBuffer>> | null;
  readonly bodyUsed: boolean;
  arrayBuffer(): Promise<ArrayBuffer>;
  blob(): Promise<Blob>;
  formData(): Promise<FormData>;
  bytes(): Promise<Uint8Array<ArrayBuffer>>;
  json(): Promise<any>;
  text(): Promise<string>;
}

interface RequestInit {
  method?: string;
  headers?: HeadersInit;
  body?: BodyInit | null;
  redirect?: "follow" | "error" | "manual";
  signal?: AbortSignal | null;
  duplex?: "half";
}

declare class Request implements Body {
  constructor(input: string | URL | Request, init?: RequestInit);
  readonly method: string;
  readonly url: string;
  readonly headers: Headers;
  readonly redirect: "follow" | "error" | "manual";
  readonly signal: AbortSignal;
  readonly body: ReadableStream<Uint8Array<ArrayBuffer>> | null;
  readonly bodyUsed: boolean;
  arrayBuffer(): Promise<ArrayBuffer>;
  blob(): Promise<Blob>;
  bytes(): Promise<Uint8Array<ArrayBuffer>>;
  formData(): Promise<FormData>;
  json(): Promise<any>;
  text(): Promise<string>;
  clone(): Request;
}

interface ResponseInit {
  status?: number;
  statusText?: string;
  headers?: HeadersInit;
}

declare class Response implements Body {
  constructor(body?: BodyInit | null, init?: ResponseInit);
  static error(): Response;
  static json(data: any, init?: ResponseInit): Response;
  static redirect(url: string | URL, status?: number): Response;
  readonly type: "basic" | "default" | "error";
  readonly url: string;
  readonly redirected: boolean;
  readonly status: number;
  readonly ok: boolean;
  readonly statusText: string;
  readonly headers: Headers;
  readonly body: ReadableStream<Uint8Array<ArrayBuffer>> | null;
  readonly bodyUsed: boolean;
  arrayBuffer(): Promise<ArrayBuffer>;
  blob(): Promise<Blob>;
  bytes(): Promise<Uint8Array<ArrayBuffer>>;
  formData(): Promise<FormData>;
  json(): Promise<any>;
  text(): Promise<string>;
  clone(): Response;
}

declare function fetch(input: string | URL | Request, init?: RequestInit): Promise<Response>;

type BlobPart = string | ArrayBuffer | ArrayBufferView | Blob;
interface BlobPropertyBag {
  type?: string;
  endings?: "transparent" | "native";
}
interface FilePropertyBag extends BlobPropertyBag {
  lastModified?: number;
}

declare class Blob {
  constructor(blobParts?: Iterable<BlobPart>, options?: BlobPropertyBag);
  readonly size: number;
  readonly type: string;
  slice(start?: number, end?: number, contentType?: string): Blob;
  arrayBuffer(): Promise<ArrayBuffer>;
  bytes(): Promise<Uint8Array<ArrayBuffer>>;
  text(): Promise<string>;
  stream(): ReadableStream<Uint8Array<ArrayBuffer>>;
}

declare class File extends Blob {
  constructor(fileBits: Iterable<BlobPart>, fileName: string, options?: FilePropertyBag);
  readonly name: string;
  readonly lastModified: number;
  readonly webkitRelativePath: string;
}

type FormDataEntryValue = File | string;

declare class FormData {
  constructor();
  append(name: string, value: string | Blob): void;
  append(name: string, value: Blob, fileName?: string): void;
  delete(name: string): void;
  get(name: string): FormDataEntryValue | null;
  getAll(name: string): FormDataEntryValue[];
  has(name: string): boolean;
  set(name: string, value: string | Blob): void;
  set(name: string, value: Blob, fileName?: string): void;
  forEach(callback: (value: FormDataEntryValue, key: string, parent: FormData) => void, thisArg?: any): void;
  keys(): IterableIterator<string>;
  values(): IterableIterator<FormDataEntryValue>;
  entries(): IterableIterator<[string, FormDataEntryValue]>;
  [Symbol.iterator](): IterableIterator<[string, FormDataEntryValue]>;
}

interface QueuingStrategySize<T = any> {
  (chunk: T): number;
}
interface QueuingStrategy<T = any> {
  highWaterMark?: number;
  size?: QueuingStrategySize<T>;
}
declare class ByteLengthQueuingStrategy implements QueuingStrategy<ArrayBufferView> {
  constructor(init: { highWaterMark: number });
  readonly highWaterMark: number;
  readonly size: QueuingStrategySize<ArrayBufferView>;
}
declare class CountQueuingStrategy implements QueuingStrategy {
  constructor(init: { highWaterMark: number });
  readonly highWaterMark: number;
  readonly size: QueuingStrategySize;
}

type ReadableStreamReadResult<T> = { done: false; value: T } | { done: true; value?: T };

interface UnderlyingSource<R = any> {
  type?: undefined;
  start?(controller: ReadableStreamDefaultController<R>): any;
  pull?(controller: ReadableStreamDefaultController<R>): void | PromiseLike<void>;
  cancel?(reason?: any): void | PromiseLike<void>;
}
interface UnderlyingByteSource {
  type: "bytes";
  autoAllocateChunkSize?: number;
  start?(controller: ReadableByteStreamController): any;
  pull?(controller: ReadableByteStreamController): void | PromiseLike<void>;
  cancel?(reason?: any): void | PromiseLike<void>;
}
interface StreamPipeOptions {
  preventAbort?: boolean;
  preventCancel?: boolean;
  preventClose?: boolean;
  signal?: AbortSignal;
}
interface ReadableWritablePair<R = any, W = any> {
  readable: ReadableStream<R>;
  writable: WritableStream<W>;
}

declare class ReadableStream<R = any> {
  constructor(underlyingSource: UnderlyingByteSource, strategy?: { highWaterMark?: number });
  constructor(underlyingSource?: UnderlyingSource<R>, strategy?: QueuingStrategy<R>);
  static from<R>(asyncIterable: AsyncIterable<R> | Iterable<R | PromiseLike<R>>): ReadableStream<R>;
  readonly locked: boolean;
  cancel(reason?: any): Promise<void>;
  getReader(options: { mode: "byob" }): ReadableStreamBYOBReader;
  getReader(options?: { mode?: undefined }): ReadableStreamDefaultReader<R>;
  pipeThrough<T>(transform: ReadableWritablePair<T, R>, options?: StreamPipeOptions): ReadableStream<T>;
  pipeTo(destination: WritableStream<R>, options?: StreamPipeOptions): Promise<void>;
  tee(): [ReadableStream<R>, ReadableStream<R>];
  values(options?: { preventCancel?: boolean }): AsyncIterableIterator<R>;
  [Symbol.asyncIterator](options?: { preventCancel?: boolean }): AsyncIterableIterator<R>;
}
declare class ReadableStreamDefaultReader<R = any> {
  constructor(stream: ReadableStream<R>);
  readonly closed: Promise<undefined>;
  cancel(reason?: any): Promise<void>;
  read(): Promise<ReadableStreamReadResult<R>>;
  releaseLock(): void;
}
declare class ReadableStreamBYOBReader {
  constructor(stream: ReadableStream<Uint8Array>);
  readonly closed: Promise<undefined>;
  cancel(reason?: any): Promise<void>;
  read<T extends ArrayBufferView>(view: T, options?: { min?: number }): Promise<ReadableStreamReadResult<T>>;
  releaseLock(): void;
}
declare class ReadableStreamDefaultController<R = any> {
  readonly desiredSize: number | null;
  close(): void;
  enqueue(chunk?: R): void;
  error(e?: any): void;
}
declare class ReadableByteStreamController {
  readonly byobRequest: ReadableStreamBYOBRequest | null;
  readonly desiredSize: number | null;
  close(): void;
  enqueue(chunk: ArrayBufferView): void;
  error(e?: any): void;
}
declare class ReadableStreamBYOBRequest {
  readonly view: ArrayBufferView | null;
  respond(bytesWritten: number): void;
  respondWithNewView(view: ArrayBufferView): void;
}

interface UnderlyingSink<W = any> {
  start?(controller: WritableStreamDefaultController): any;
  write?(chunk: W, controller: WritableStreamDefaultController): void | PromiseLike<void>;
  close?(): void | PromiseLike<void>;
  abort?(reason?: any): void | PromiseLike<void>;
}
declare class WritableStream<W = any> {
  constructor(underlyingSink?: UnderlyingSink<W>, strategy?: QueuingStrategy<W>);
  readonly locked: boolean;
  abort(reason?: any): Promise<void>;
  close(): Promise<void>;
  getWriter(): WritableStreamDefaultWriter<W>;
}
declare class WritableStreamDefaultWriter<W = any> {
  constructor(stream: WritableStream<W>);
  readonly closed: Promise<undefined>;
  readonly desiredSize: number | null;
  readonly ready: Promise<undefined>;
  abort(reason?: any): Promise<void>;
  close(): Promise<void>;
  releaseLock(): void;
  write(chunk?: W): Promise<void>;
}
declare class WritableStreamDefaultController {
  readonly signal: AbortSignal;
  error(e?: any): void;
}

interface Transformer<I = any, O = any> {
  start?(controller: TransformStreamDefaultController<O>): any;
  transform?(chunk: I, controller: TransformStreamDefaultController<O>): void | PromiseLike<void>;
  flush?(controller: TransformStreamDefaultController<O>): void | PromiseLike<void>;
  cancel?(reason?: any): void | PromiseLike<void>;
}
declare class TransformStream<I = any, O = any> {
  constructor(transformer?: Transformer<I, O>, writableStrategy?: QueuingStrategy<I>, readableStrategy?: QueuingStrategy<O>);
  readonly readable: ReadableStream<O>;
  readonly writable: WritableStream<I>;
}
declare class TransformStreamDefaultController<O = any> {
  readonly desiredSize: number | null;
  enqueue(chunk?: O): void;
  error(reason?: any): void;
  terminate(): void;
}

declare class TextEncoderStream {
  readonly encoding: "utf-8";
  readonly readable: ReadableStream<Uint8Array<ArrayBuffer>>;
  readonly writable: WritableStream<string>;
}
declare class TextDecoderStream {
  constructor(label?: string, options?: { fatal?: boolean; ignoreBOM?: boolean });
  readonly encoding: string;
  readonly fatal: boolean;
  readonly ignoreBOM: boolean;
  readonly readable: ReadableStream<string>;
  readonly writable: WritableStream<BufferSource>;
}
type CompressionFormat = "deflate" | "deflate-raw" | "gzip";
declare class CompressionStream {
  constructor(format: CompressionFormat);
  readonly readable: ReadableStream<Uint8Array<ArrayBuffer>>;
  readonly writable: WritableStream<BufferSource>;
}
declare class DecompressionStream {
  constructor(format: CompressionFormat);
  readonly readable: ReadableStream<Uint8Array<ArrayBuffer>>;
  readonly writable: WritableStream<BufferSource>;
}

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
  export function test(name: string, fn: () => unknown): void;
  export function equal(actual: unknown, expected: unknown): void;
  export function assert(value: unknown, message?: string): asserts value;
  export function runTests(): Promise<void>;
}

declare const QV: {
  readonly version: string;
  readonly args: readonly string[];
  readText: typeof import("qv:fs").readText;
  writeText: typeof import("qv:fs").writeText;
  listen(hostname: string, port: number, handler: import("qv:web").Handler): import("qv:web").Server;
};

declare const console: {
  log(...args: any[]): void;
  info(...args: any[]): void;
  warn(...args: any[]): void;
  error(...args: any[]): void;
};

declare function setTimeout(fn: () => void, delay: number): number;
declare function clearTimeout(id: number): void;

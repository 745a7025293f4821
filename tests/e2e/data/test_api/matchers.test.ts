// Matcher cases, each a test that either passes or fails; bun's verdicts
// on this same file are the expected ones (see matchers.verdicts.json).
import { expect, jest, mock, spyOn, test } from "bun:test";

class Point {
  constructor(public x: number, public y: number) {}
}
class Other {
  constructor(public x: number, public y: number) {}
}
class CustomError extends Error {}

const throwsType = () => {
  throw new TypeError("bad type here");
};
const cyclic: any = { name: "loop" };
cyclic.self = cyclic;
const cyclic2: any = { name: "loop" };
cyclic2.self = cyclic2;

const cases: Record<string, () => unknown> = {
  "toBe same number": () => expect(1).toBe(1),
  "toBe different numbers": () => expect(1).toBe(2),
  "toBe NaN NaN": () => expect(NaN).toBe(NaN),
  "toBe 0 -0": () => expect(0).toBe(-0),
  "toBe equal objects": () => expect({ a: 1 }).toBe({ a: 1 }),
  "toBe same object": () => { const o = {}; expect(o).toBe(o); },
  "not.toBe different": () => expect("a").not.toBe("b"),
  "not.toBe same": () => expect("a").not.toBe("a"),
  "toEqual nested": () => expect({ a: [1, { b: 2 }] }).toEqual({ a: [1, { b: 2 }] }),
  "toEqual nested differs": () => expect({ a: [1, { b: 2 }] }).toEqual({ a: [1, { b: 3 }] }),
  "toEqual ignores undefined members": () => expect({ a: 1, b: undefined }).toEqual({ a: 1 }),
  "toEqual sparse vs undefined": () => expect([, 1]).toEqual([undefined, 1]),
  "toEqual class vs plain": () => expect(new Point(1, 2)).toEqual({ x: 1, y: 2 }),
  "toEqual 0 -0": () => expect(0).toEqual(-0),
  "toEqual NaN": () => expect(NaN).toEqual(NaN),
  "toEqual dates": () => expect(new Date(5)).toEqual(new Date(5)),
  "toEqual dates differ": () => expect(new Date(5)).toEqual(new Date(6)),
  "toEqual regexps": () => expect(/a/g).toEqual(/a/g),
  "toEqual regexps flags differ": () => expect(/a/g).toEqual(/a/i),
  "toEqual maps": () => expect(new Map([["a", { b: 1 }]])).toEqual(new Map([["a", { b: 1 }]])),
  "toEqual maps differ": () => expect(new Map([["a", 1]])).toEqual(new Map([["a", 2]])),
  "toEqual sets any order": () => expect(new Set([1, 2, 3])).toEqual(new Set([3, 2, 1])),
  "toEqual sets differ": () => expect(new Set([1, 2])).toEqual(new Set([1, 3])),
  "toEqual array lengths differ": () => expect([1, 2]).toEqual([1, 2, 3]),
  "toEqual string vs number": () => expect("1").toEqual(1),
  "toEqual typed arrays": () => expect(new Uint8Array([1, 2])).toEqual(new Uint8Array([1, 2])),
  "toEqual typed arrays differ": () => expect(new Uint8Array([1, 2])).toEqual(new Uint8Array([1, 3])),
  "toEqual cycles": () => expect(cyclic).toEqual(cyclic2),
  "toEqual errors same message": () => expect(new Error("x")).toEqual(new Error("x")),
  "toEqual errors differ": () => expect(new Error("x")).toEqual(new Error("y")),
  "toEqual null undefined": () => expect(null).toEqual(undefined),
  "toEqual extra member": () => expect({ a: 1, b: 2 }).toEqual({ a: 1 }),
  "toEqual boxed": () => expect(new String("a")).toEqual(new String("a")),
  "not.toEqual differs": () => expect({ a: 1 }).not.toEqual({ a: 2 }),
  "toStrictEqual same": () => expect({ a: [1] }).toStrictEqual({ a: [1] }),
  "toStrictEqual undefined member": () => expect({ a: 1, b: undefined }).toStrictEqual({ a: 1 }),
  "toStrictEqual class vs plain": () => expect(new Point(1, 2)).toStrictEqual({ x: 1, y: 2 }),
  "toStrictEqual classes differ": () => expect(new Point(1, 2)).toStrictEqual(new Other(1, 2)),
  "toStrictEqual sparse": () => expect([, 1]).toStrictEqual([undefined, 1]),
  "toStrictEqual same class": () => expect(new Point(1, 2)).toStrictEqual(new Point(1, 2)),
  "toMatchObject subset": () => expect({ a: 1, b: { c: 2, d: 3 } }).toMatchObject({ b: { c: 2 } }),
  "toMatchObject missing": () => expect({ a: 1 }).toMatchObject({ b: 1 }),
  "toMatchObject arrays exact length": () => expect({ a: [1, 2] }).toMatchObject({ a: [1] }),
  "toMatchObject array of objects": () => expect([{ a: 1, b: 2 }]).toMatchObject([{ a: 1 }]),
  "toMatchObject value differs": () => expect({ a: 1, b: 2 }).toMatchObject({ b: 3 }),
  "toMatchObject class instance": () => expect(new Point(1, 2)).toMatchObject({ x: 1 }),
  "toBeTruthy 1": () => expect(1).toBeTruthy(),
  "toBeTruthy empty string": () => expect("").toBeTruthy(),
  "toBeFalsy 0": () => expect(0).toBeFalsy(),
  "toBeFalsy object": () => expect({}).toBeFalsy(),
  "toBeNull null": () => expect(null).toBeNull(),
  "toBeNull undefined": () => expect(undefined).toBeNull(),
  "toBeUndefined": () => expect(undefined).toBeUndefined(),
  "toBeUndefined null": () => expect(null).toBeUndefined(),
  "toBeDefined null": () => expect(null).toBeDefined(),
  "toBeDefined undefined": () => expect(undefined).toBeDefined(),
  "toBeNaN NaN": () => expect(NaN).toBeNaN(),
  "toBeNaN number": () => expect(1).toBeNaN(),
  "not.toBeNaN number": () => expect(1).not.toBeNaN(),
  "toBeGreaterThan": () => expect(2).toBeGreaterThan(1),
  "toBeGreaterThan equal": () => expect(1).toBeGreaterThan(1),
  "toBeGreaterThanOrEqual equal": () => expect(1).toBeGreaterThanOrEqual(1),
  "toBeLessThan": () => expect(1).toBeLessThan(2),
  "toBeLessThan greater": () => expect(3).toBeLessThan(2),
  "toBeLessThanOrEqual equal": () => expect(2).toBeLessThanOrEqual(2),
  "toBeGreaterThan bigint": () => expect(5n).toBeGreaterThan(4n),
  "toBeCloseTo default precision": () => expect(0.1 + 0.2).toBeCloseTo(0.3),
  "toBeCloseTo too far": () => expect(0.31).toBeCloseTo(0.3),
  "toBeCloseTo digits": () => expect(0.31).toBeCloseTo(0.3, 1),
  "toBeCloseTo infinity": () => expect(Infinity).toBeCloseTo(Infinity),
  "toContain array": () => expect([1, 2, 3]).toContain(2),
  "toContain array missing": () => expect([1, 2, 3]).toContain(4),
  "toContain string": () => expect("hello").toContain("ell"),
  "toContain object by identity": () => expect([{ a: 1 }]).toContain({ a: 1 }),
  "toContain set": () => expect(new Set(["x"])).toContain("x"),
  "not.toContain": () => expect([1]).not.toContain(2),
  "toContainEqual": () => expect([{ a: 1 }]).toContainEqual({ a: 1 }),
  "toContainEqual missing": () => expect([{ a: 1 }]).toContainEqual({ a: 2 }),
  "toHaveLength array": () => expect([1, 2]).toHaveLength(2),
  "toHaveLength string wrong": () => expect("abc").toHaveLength(2),
  "toHaveLength no length": () => expect(5).toHaveLength(1),
  "toHaveProperty path": () => expect({ a: { b: [1, { c: 3 }] } }).toHaveProperty("a.b[1].c", 3),
  "toHaveProperty array path": () => expect({ a: { "b.c": 1 } }).toHaveProperty(["a", "b.c"]),
  "toHaveProperty missing": () => expect({ a: 1 }).toHaveProperty("b"),
  "toHaveProperty wrong value": () => expect({ a: { b: 1 } }).toHaveProperty("a.b", 2),
  "toHaveProperty deep value": () => expect({ a: { b: { c: 1 } } }).toHaveProperty("a.b", { c: 1 }),
  "toHaveProperty undefined value": () => expect({ a: undefined }).toHaveProperty("a"),
  "toHaveProperty length": () => expect([1, 2]).toHaveProperty("length", 2),
  "toMatch regexp": () => expect("hello world").toMatch(/wor/),
  "toMatch string": () => expect("hello world").toMatch("lo w"),
  "toMatch fails": () => expect("hello").toMatch(/^x/),
  "toMatch non-string": () => expect(5).toMatch(/5/),
  "toThrow any": () => expect(throwsType).toThrow(),
  "toThrow text": () => expect(throwsType).toThrow("type here"),
  "toThrow text wrong": () => expect(throwsType).toThrow("other"),
  "toThrow regexp": () => expect(throwsType).toThrow(/^bad/),
  "toThrow class": () => expect(throwsType).toThrow(TypeError),
  "toThrow class wrong": () => expect(throwsType).toThrow(RangeError),
  "toThrow subclass": () => expect(() => { throw new CustomError("c"); }).toThrow(Error),
  "toThrow error object": () => expect(throwsType).toThrow(new Error("bad type here")),
  "toThrow error object wrong": () => expect(throwsType).toThrow(new Error("bad")),
  "toThrow no throw": () => expect(() => 1).toThrow(),
  "not.toThrow": () => expect(() => 1).not.toThrow(),
  "not.toThrow throws": () => expect(throwsType).not.toThrow(),
  "toThrowError alias": () => expect(throwsType).toThrowError("bad"),
  "toBeInstanceOf": () => expect(new Point(1, 2)).toBeInstanceOf(Point),
  "toBeInstanceOf wrong": () => expect(new Point(1, 2)).toBeInstanceOf(Other),
  "toBeInstanceOf Object": () => expect([]).toBeInstanceOf(Object),
  "resolves": () => expect(Promise.resolve(3)).resolves.toBe(3),
  "resolves wrong": () => expect(Promise.resolve(3)).resolves.toBe(4),
  "resolves rejected": () => expect(Promise.reject(new Error("no"))).resolves.toBe(3),
  "rejects toThrow": () => expect(Promise.reject(new Error("boom"))).rejects.toThrow("boom"),
  "rejects resolved": () => expect(Promise.resolve(1)).rejects.toThrow(),
  "rejects toEqual": () => expect(Promise.reject({ code: 1 })).rejects.toEqual({ code: 1 }),
  "resolves.not": () => expect(Promise.resolve(1)).resolves.not.toBe(2),
  "any Number": () => expect(5).toEqual(expect.any(Number)),
  "any Number wrong": () => expect("5").toEqual(expect.any(Number)),
  "any class": () => expect({ p: new Point(1, 2) }).toEqual({ p: expect.any(Point) }),
  "any Object with array": () => expect([]).toEqual(expect.any(Object)),
  "any Function": () => expect(() => 1).toEqual(expect.any(Function)),
  "anything": () => expect({ a: 0 }).toEqual({ a: expect.anything() }),
  "anything undefined": () => expect({ a: undefined }).toEqual({ a: expect.anything() }),
  "objectContaining": () => expect({ a: 1, b: 2 }).toEqual(expect.objectContaining({ a: 1 })),
  "objectContaining wrong": () => expect({ a: 1, b: 2 }).toEqual(expect.objectContaining({ a: 2 })),
  "objectContaining nested": () => expect({ x: { a: 1, b: 2 } }).toEqual({ x: expect.objectContaining({ b: 2 }) }),
  "arrayContaining": () => expect([1, 2, 3]).toEqual(expect.arrayContaining([3, 1])),
  "arrayContaining missing": () => expect([1, 2, 3]).toEqual(expect.arrayContaining([4])),
  "stringContaining": () => expect("abcdef").toEqual(expect.stringContaining("cd")),
  "stringContaining wrong": () => expect("abcdef").toEqual(expect.stringContaining("x")),
  "stringMatching": () => expect({ id: "user-42" }).toEqual({ id: expect.stringMatching(/^user-\d+$/) }),
  "stringMatching wrong": () => expect("abc").toEqual(expect.stringMatching(/^b/)),
  "not.objectContaining": () => expect({ a: 1 }).toEqual(expect.not.objectContaining({ a: 2 })),
  "not.arrayContaining": () => expect([1, 2]).toEqual(expect.not.arrayContaining([3])),
  "not.stringContaining wrong": () => expect("abc").toEqual(expect.not.stringContaining("b")),
  "asymmetric in toHaveBeenCalledWith": () => { const f = jest.fn(); f({ id: 1, at: new Date() }); expect(f).toHaveBeenCalledWith({ id: 1, at: expect.any(Date) }); },
  "assertions count": () => { expect.assertions(2); expect(1).toBe(1); expect(2).toBe(2); },
  "assertions count wrong": () => { expect.assertions(2); expect(1).toBe(1); },
  "hasAssertions none": () => { expect.hasAssertions(); },
  "mock called": () => { const f = jest.fn(); f(); expect(f).toHaveBeenCalled(); },
  "mock not called": () => { const f = jest.fn(); expect(f).toHaveBeenCalled(); },
  "mock not.toHaveBeenCalled": () => { const f = jest.fn(); expect(f).not.toHaveBeenCalled(); },
  "mock called times": () => { const f = jest.fn(); f(); f(); expect(f).toHaveBeenCalledTimes(2); },
  "mock called times wrong": () => { const f = jest.fn(); f(); expect(f).toHaveBeenCalledTimes(2); },
  "mock called with": () => { const f = jest.fn(); f(1, { a: [2] }); expect(f).toHaveBeenCalledWith(1, { a: [2] }); },
  "mock called with wrong": () => { const f = jest.fn(); f(1); expect(f).toHaveBeenCalledWith(2); },
  "mock last called with": () => { const f = jest.fn(); f(1); f(2); expect(f).toHaveBeenLastCalledWith(2); },
  "mock last called with first": () => { const f = jest.fn(); f(1); f(2); expect(f).toHaveBeenLastCalledWith(1); },
  "mock nth called with": () => { const f = jest.fn(); f("a"); f("b"); expect(f).toHaveBeenNthCalledWith(1, "a"); },
  "mock returned with": () => { const f = jest.fn((x: number) => x * 2); f(4); expect(f).toHaveReturnedWith(8); },
  "mock returned with wrong": () => { const f = jest.fn((x: number) => x * 2); f(4); expect(f).toHaveReturnedWith(9); },
  "mock returned times": () => { const f = jest.fn(() => 1); f(); f(); expect(f).toHaveReturnedTimes(2); },
  "mock matcher on plain function": () => expect(() => {}).toHaveBeenCalled(),
  "mock return values": () => {
    const f = jest.fn().mockReturnValueOnce(1).mockReturnValue(2);
    expect([f(), f(), f()]).toEqual([1, 2, 2]);
  },
  "mock implementation": () => {
    const f = mock((a: number) => a + 1);
    f.mockImplementationOnce(() => 10);
    expect([f(1), f(1)]).toEqual([10, 2]);
    expect(f.mock.calls).toEqual([[1], [1]]);
    expect(f.mock.results).toEqual([{ type: "return", value: 10 }, { type: "return", value: 2 }]);
  },
  "mock resolved value": async () => {
    const f = jest.fn().mockResolvedValue("v");
    await expect(f()).resolves.toBe("v");
  },
  "mock rejected value": async () => {
    const f = jest.fn().mockRejectedValue(new Error("r"));
    await expect(f()).rejects.toThrow("r");
  },
  "mock clear and reset": () => {
    const f = jest.fn(() => 5);
    f();
    f.mockClear();
    expect(f).not.toHaveBeenCalled();
    expect(f()).toBe(5);
    f.mockReset();
    expect(f()).toBeUndefined();
  },
  "mock throw recorded": () => {
    const f = jest.fn(() => { throw new Error("t"); });
    expect(() => f()).toThrow("t");
    expect(f.mock.results[0].type).toBe("throw");
  },
  "spyOn calls through and restores": () => {
    const object = { twice: (n: number) => n * 2 };
    const original = object.twice;
    const spy = spyOn(object, "twice");
    expect(object.twice(3)).toBe(6);
    expect(spy).toHaveBeenCalledWith(3);
    spy.mockImplementation(() => 0);
    expect(object.twice(3)).toBe(0);
    spy.mockRestore();
    expect(object.twice).toBe(original);
  },
  "jest.spyOn mockReturnValue": () => {
    const object = { name: () => "real" };
    jest.spyOn(object, "name").mockReturnValue("fake");
    expect(object.name()).toBe("fake");
  },
  "fake timers advance": () => {
    jest.useFakeTimers();
    const f = jest.fn();
    setTimeout(f, 100);
    jest.advanceTimersByTime(99);
    expect(f).not.toHaveBeenCalled();
    jest.advanceTimersByTime(1);
    expect(f).toHaveBeenCalledTimes(1);
    jest.useRealTimers();
  },
  "fake timers run all": () => {
    jest.useFakeTimers();
    const order: number[] = [];
    setTimeout(() => order.push(2), 20);
    setTimeout(() => { order.push(1); setTimeout(() => order.push(3), 50); }, 10);
    jest.runAllTimers();
    expect(order).toEqual([1, 2, 3]);
    jest.useRealTimers();
  },
  "fake timers clearTimeout": () => {
    jest.useFakeTimers();
    const f = jest.fn();
    const id = setTimeout(f, 10);
    clearTimeout(id);
    jest.runAllTimers();
    expect(f).not.toHaveBeenCalled();
    jest.useRealTimers();
  },
  "extend pass": () => {
    expect.extend({
      toBeEven(received: number) {
        return { pass: received % 2 === 0, message: () => `expected ${received} to be even` };
      },
    });
    (expect(4) as any).toBeEven();
    (expect(3) as any).not.toBeEven();
    expect({ n: 6 }).toEqual({ n: (expect as any).toBeEven() });
  },
  "extend fail": () => {
    expect.extend({
      toBeOdd(received: number) {
        return { pass: received % 2 === 1, message: () => `expected ${received} to be odd` };
      },
    });
    (expect(4) as any).toBeOdd();
  },
};

for (const [name, fn] of Object.entries(cases)) test(name, fn as () => void);

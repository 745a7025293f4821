"""qv fmt formats as the unchanged compiler run by node does (the reference,
tests/language/reference.js) on the tokens and nodes whose handling qv's build
of the compiler makes cheaper: identifiers of every spelling, punctuators of one
character beside the longer tokens that share their first character, trivia
before a node, the tokens the formatter scans again (greater-than runs, regular
expressions, templates, JSX), children that are grammar errors, and parents
whose children indent or not."""
from conftest import run_beside_reference


CASES = {
    # ASCII identifiers up to every kind of character that can end one, a
    # keyword at the end of the text, and identifiers that go on past ASCII or
    # through an escape.
    "identifiers.ts": (
        "const abc=1,_x$9=2,$=3,Z_z=4;let q=abc+_x$9-$*Z_z/q%q;if(q){q}else{q}\n"
        "const café=1,ñandú2=2,x\u00e9y=3,a\u2118b=4;const \\u0061b=5,c\\u{64}e=6,fg\\u0068=7;\n"
        "let 𝑓=1;let s𝑥=2;const t=typeof s𝑥,v=void 0;export default abc\n"
        "delete q.w;q instanceof Object;yield2;await2;of;return1"
    ),
    # One-character punctuators against neighbours of two and more.
    "punctuators.ts": (
        "f(a,[b],{c:d});(x)?.y;a?b:c;a??=b;a||=b;a&&=b;a**=2;a>>>=1;a>>=1;a<<=1;"
        "~a;@d class K{};x=a?.[0];y=a!;z=(a)=>{return a};w=a=>a>=b>>c>>>d;"
        "v={...a,[b]:c};label:{break label};u=a=>({a});t=[,,1,];"
    ),
    # Spaces, tabs, line breaks and comments of every kind before nodes and
    # tokens, so that each node's start is found past its trivia.
    "trivia.ts": (
        "const\ta = /* one */ 1 ;\n\n  // two\n\tfunction   f ( /*x*/ x ,\n y )  {\r\n"
        "  return x /* three */ + y // four\n}\f\v const b=\u00a0 2;\u3000let c=3\n"
        "/** doc */\nclass C {   /* in */   m( ) { }   }\n"
    ),
    # Tokens the formatter scans again with the node's context.
    "rescans.ts": (
        "a>=b;a>>=b;a>>>=b;a>>>b;a>>b;type T=A<B<C>>;let r=/=>[/]+\\//gi.test(s)/2;\n"
        "let t=`a${b}c${`d${e}f`}g`;let u=tag`x${y}z`;let v=a/b/c;x/=2;\n"
    ),
    "elements.tsx": (
        "const A=()=><div className=\"x\" id={y} data-a='q'>text {a} more<span>in</span>"
        "<B c={<i/>} d=\"e\" {...p}/></div>;\n"
        "function C<T,>(p:{a:T}){return <>{p.a}<ns:tag a-b=\"1\">x</ns:tag></>}\n"
        "const D=<a:b c:d=\"e\" if=\"1\" class/>;let x=<div>\n   multi line\n   text   </div>;\n"
        "const E=<F g={a>b} h={a>>b}>{a>=b?<i/>:null}</F>;\n"
        "const j = (\n<div\nid={1}>\n<span />\n{\nx\n}\n</div>\n);\n"
    ),
    # Children that are grammar errors: the formatter leaves them alone.
    "grammar.ts": (
        "const o={a?:1,b!:2,c,d,async e:1};class K{constructor<T>():number{}get g<T>(){return 1}"
        "set s<T>(v):void{}static{}accessor p?=1;q?:number}\n"
        "interface I{p:number=1}function f<T extends U=V>(){}export as namespace N;\n"
    ),
    # Parents whose children indent and parents whose children do not, on
    # lines of their own.
    "indentation.ts": (
        "const o = {\na: 1,\nb: [\n1,\n2\n],\nc: f(\nx,\ny\n)\n};\n"
        "switch (o) {\ncase 1:\nbreak;\ndefault:\no\n}\n"
        "class K {\np = 1;\nm() {\nif (o)\nreturn;\nwhile (o) {\no\n}\n}\n}\n"
        "const v = o.a\n.b\n.c;\nconst w = o ?\n1 :\n2;\nconst z = 1 +\n2;\n"
        "type T = {\na: string;\n};\nenum E {\nA\n}\nfor (const k of o)\nk;\n"
    ),
    # Decorators: the only modifiers that move a node's first line, on
    # classes, members, accessors and parameters, beside other modifiers and
    # comments, and nodes with modifiers but no decorator.
    "decorators.ts": (
        "@a @b(1)\nexport   class K{@c() /* x */ m(@d p:number,@e() q){}\n@f\nstatic  s=1;"
        "@g get  v(){return 1}private  readonly r=2;@h\n@i async  *w(){}}\n"
        "export @j class L{}\nabstract  class M{declare  x:number;}\n"
        "@k\n// line\nclass N {\n@l\n\nm() {}\n}\n"
    ),
    # List items each on a line of their own, after comments and blank lines.
    "lists.ts": (
        "f(\n  a, // one\n\n    b,\n/* two */ c\n);\nconst l = [\n1,\n   2, 3,\n\n4];\n"
        "g(a,\n  b)\n  .h(c,\n      d);\nnew K(\n)\n"
    ),
    # Functions of one line each, many of them, as generated code has.
    "dense.ts": "".join(
        f"function f{i}(a,b){{if(a){{return  b}}else{{return [a,b].map(x=>x+{i})}}}}\n"
        f"export const o{i}={{a:[{i},{{b:f(g({i}),h([1,2,{{c:x=>x*{i}}}]))}}],d:k?{i}:[{i}]}};\n"
        for i in range(300)),
}
# The elements of JSX as a .jsx file too, and the punctuators of a .js file.
CASES["elements.jsx"] = CASES["elements.tsx"].replace("<T,>", "").replace(":{a:T}", "")
CASES["plain.js"] = CASES["punctuators.ts"].replace("a!;", "a;")


def test_fmt_formats_each_token_as_the_reference(tmp_path, node):
    ours, reference = run_beside_reference(tmp_path, node, CASES, "fmt")
    assert ours[0] == 0, ours[2]
    # Every file needed formatting, so every file went through the formatter.
    assert all(ours[3][name] != text.encode() for name, text in CASES.items())
    assert ours == reference

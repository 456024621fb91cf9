module top(input a, b, s, output y);
  wire w;
  \$_AND_ g1 (.A(a), .B(b), .Y(w));
  \$_MUX_ g2 (.S(s), .B(w), .A(a), .Y(y));
endmodule
